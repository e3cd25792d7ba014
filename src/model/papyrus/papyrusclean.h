#pragma once

// Taking out of a save's script data what no longer belongs: the stubs of scripts whose source
// is gone with their instances, instances attached to no form, and the instances of a removed
// plugin's forms. The same edit serves the window and quillmark-cli.
//
// What it never does: shrink the string table (every index stays valid), take away anything a
// running or waiting script names (active scripts, function messages and suspended stacks, and
// the elements they name, stay and are counted as kept), or follow a removed element's ID into
// other data (those names stay as they are and are counted). A header entry and its data record
// always go together, and the result must read exactly again or nothing changes.

#include "model/papyrus/papyrusblock.h"
#include "model/save/fosfile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quillmark {

struct TPapyrusCleanChoice
{
    bool Undefined = false;  // undefined scripts, their instances and references
    bool Unattached = false; // script instances attached to no form
    // Plugin names (8-bit, exact bytes, as listed): the instances of their forms.
    std::vector<std::string> Plugins;

    bool any() const { return Undefined || Unattached || !Plugins.empty(); }
};

struct TPapyrusCleanResult
{
    // False when the block is missing or does not read exactly: then only Reason and
    // StoppedAt say anything, and nothing may change.
    bool Understood = false;
    std::string Reason;
    size_t StoppedAt = 0;

    size_t UndefinedScripts = 0; // script definitions removed
    size_t Instances = 0;        // script instances removed (with their data)
    size_t References = 0;       // references removed (with their data)
    // Elements that the choice would remove but that an active script, a function message or a
    // suspended stack names: kept.
    size_t KeptRunning = 0;
    // Undefined scripts kept because instances or references of theirs stay (those are counted
    // in KeptRunning).
    size_t KeptForInstances = 0;
    // Undefined scripts kept because a script that stays extends them.
    size_t KeptParents = 0;
    // Names of removed instances and references left in other data (variables, lists, unbinds).
    size_t DanglingNames = 0;
    uint64_t BytesBefore = 0;
    uint64_t BytesAfter = 0;

    // The cleaned block (empty unless the clean was asked to write it and it removes something).
    TBytes Block;

    size_t removed() const { return UndefinedScripts + Instances + References; }
};

// What cleaning the 1001 block of `f` by `choice` removes; with `write`, also the new block,
// which is checked to read exactly.
TPapyrusCleanResult CleanPapyrus(const TFOSFile &f, const TPapyrusCleanChoice &choice, bool write);

// Puts the cleaned block of `result` into `f`'s 1001 entry; false (and `f` unchanged) when
// there is none to put.
bool ApplyPapyrusClean(TFOSFile &f, TPapyrusCleanResult &&result);

// "Removed 2 undefined scripts", "Removed 40 script instances", "Removed 3 references",
// "Kept 1 element named by running scripts", "Kept 2 undefined scripts whose kept instances
// need them", "Kept 1 undefined script that other scripts extend", "Left 5 names of removed
// elements in other data"; "Would remove …" for a dry run. A line for every count that is not
// zero, the removed ones always; each line one reason, the singular for one.
std::vector<std::string> PapyrusCleanLines(const TPapyrusCleanResult &result, bool dryRun);

// "1 script", "2 scripts": `n` with the word that fits it.
std::string CountedText(size_t n, const char *one, const char *many);
} // namespace quillmark
