#pragma once

// Cleaning a save's script data as one command on the model: it runs once, can put the block
// back as it was, and names the tree's nodes whose text follows the block. It knows nothing
// of the window beyond the runner of long work it is given, so that an undo history can hold
// it as it is.

#include "model/papyrus/papyrusclean.h"
#include "model/save/fosfile.h"
#include "model/save/fosio.h"
#include "model/structure/nodetable.h"

#include <optional>
#include <vector>

namespace quillmark {

class TWorkRunner;

class TScriptCleaning
{
public:
    // `f` must outlive the command.
    TScriptCleaning(TFOSFile &f, TPapyrusCleanChoice choice);

    // Cleans the 1001 block of the save by the choice, `progress` seeing the work and able to
    // break it off. False, with the save unchanged, when the block is missing or not
    // understood, the choice removes nothing or the clean was broken off: result() says which.
    // The choice's reading of the block is dropped afterwards, being of the block as it was.
    bool apply(const TProgressEvent &progress = {});
    // apply as long work of `runner`, with its progress display and Break; false also when the
    // runner had other work running.
    bool run(TWorkRunner &runner);
    // Puts back the block apply replaced; false when apply changed nothing.
    bool revert();

    // What apply found and removed (its Block is given away to the save).
    const TPapyrusCleanResult &result() const { return m_result; }
    // The 1001 entry's node in the tree, once apply found it.
    std::optional<TNodePath> entryNode() const;
    // The nodes whose text shows the block (its length): those a commit of the entry's bytes
    // on the Data page refreshes.
    std::vector<TNodePath> changedNodes() const;

private:
    TGlobalData *entry() const;

    TFOSFile &m_file;
    TPapyrusCleanChoice m_choice;
    TPapyrusCleanResult m_result;
    // The block as it was, while apply's change stands.
    std::optional<TBytes> m_before;
};

} // namespace quillmark
