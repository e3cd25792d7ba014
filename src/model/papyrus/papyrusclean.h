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
#include "model/save/fosio.h"
#include "model/text/numbertext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillmark {

class TPapyrusCleanPlan;

struct TPapyrusCleanChoice
{
    bool Undefined = false;  // undefined scripts, their instances and references
    bool Unattached = false; // script instances attached to no form
    // Plugin names (8-bit, exact bytes, as listed): the instances of their forms.
    std::vector<std::string> Plugins;
    // The reading of the block the choice was made on, when the one who chose had it: the
    // clean then does not read the block again. Used only while it is of the save's block as
    // it is (TPapyrusCleanPlan::isOf).
    std::shared_ptr<const TPapyrusCleanPlan> Plan = {};

    bool any() const { return Undefined || Unattached || !Plugins.empty(); }
};

struct TPapyrusCleanResult
{
    // False when the block is missing or does not read exactly: then only Reason and
    // StoppedAt say anything, and nothing may change.
    bool Understood = false;
    std::string Reason;
    size_t StoppedAt = 0;
    // The clean was broken off by its progress callback: no block was made, the counts say
    // what it would have removed.
    bool Broken = false;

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

// One reading of a save's script data that answers what any choice removes, keeps and leaves,
// and from which the cleaned block is written, so that a dialog that offers the choices reads
// the block once however often the user changes them. It keeps of the index only what a clean
// needs (scripts, instances and references with their places) and a few bits and numbers per
// element; it refers to the block it read without owning it, so it is for the moment: made,
// used and dropped while the block stays as it is.
class TPapyrusCleanPlan
{
public:
    // Reads the 1001 block of `f`; not understood when there is none or it does not read
    // exactly (reason() and stoppedAt() say why). `progress` sees how far the reading has got
    // (0 to 100) and may break it off: the plan is then broken() and not understood.
    explicit TPapyrusCleanPlan(const TFOSFile &f, const TProgressEvent &progress = {});
    ~TPapyrusCleanPlan();
    TPapyrusCleanPlan(const TPapyrusCleanPlan &) = delete;
    TPapyrusCleanPlan &operator=(const TPapyrusCleanPlan &) = delete;

    bool understood() const { return m_understood; }
    bool broken() const { return m_broken; }
    const std::string &reason() const { return m_reason; }
    size_t stoppedAt() const { return m_stoppedAt; }
    // Whether `f` holds the very block this plan read (same bytes in the same place).
    bool isOf(const TFOSFile &f) const;

    // What cleaning by `choice` removes, keeps and leaves, with the block's size after; no
    // block is made (a clean that writes still checks that its block reads exactly).
    TPapyrusCleanResult count(const TPapyrusCleanChoice &choice) const;
    // The script instances whose form each plugin of `f`'s lists owns, plugins first, then
    // light plugins, in list order; empty when not understood.
    std::vector<uint64_t> pluginInstances() const;

    // What the cleaned block of `choice` leaves out and writes anew, for CleanPapyrus, which
    // can then let the plan go before it makes the block.
    struct TEdits;
    std::unique_ptr<TEdits> edits(const TPapyrusCleanChoice &choice) const;

private:
    struct TState;
    std::unique_ptr<TState> m;
    bool m_understood = false;
    bool m_broken = false;
    std::string m_reason;
    size_t m_stoppedAt = 0;
};

// What cleaning the 1001 block of `f` by `choice` removes; with `write`, also the new block,
// which is checked to read exactly. Reads the block unless `choice` brings a plan of it; a plan
// moved in goes before the new block is made unless someone else holds it too. `progress` sees
// the writing and the check of the new block (0 to 100), and may break them off: then the
// result is Broken and holds no block.
TPapyrusCleanResult CleanPapyrus(const TFOSFile &f, TPapyrusCleanChoice choice, bool write,
                                 const TProgressEvent &progress = {});

// Puts the cleaned block of `result` into `f`'s 1001 entry; false (and `f` unchanged) when
// there is none to put.
bool ApplyPapyrusClean(TFOSFile &f, TPapyrusCleanResult &&result);

// "Removed 2 undefined scripts", "Removed 40 script instances", "Removed 3 references",
// "Kept 1 element named by running scripts", "Kept 2 undefined scripts whose kept instances
// need them", "Kept 1 undefined script that other scripts extend", "Left 5 names of removed
// elements in other data"; "Would remove …" for a dry run. A line for every count that is not
// zero, the removed ones always; each line one reason, the singular for one. The counts are
// written by `number`.
std::vector<std::string> PapyrusCleanLines(const TPapyrusCleanResult &result, bool dryRun,
                                           const TNumberText &number = PlainNumber);

// "1 script", "2 scripts": `n` with the word that fits it.
std::string CountedText(size_t n, const char *one, const char *many,
                        const TNumberText &number = PlainNumber);
} // namespace quillmark
