#pragma once

// Cleaning a save's script data as one command on the model: it runs once, can put the block
// back as it was, and names the tree's nodes whose text follows the block. It knows nothing
// of the window, so that an undo history can hold it as it is.

#include "model/papyrus/papyrusclean.h"
#include "model/save/fosfile.h"
#include "model/structure/nodetable.h"

#include <optional>
#include <vector>

namespace quillmark {

class TScriptCleaning
{
public:
    // `f` must outlive the command.
    TScriptCleaning(TFOSFile &f, TPapyrusCleanChoice choice);

    // Cleans the 1001 block of the save by the choice. False, with the save unchanged, when the
    // block is missing or not understood, or the choice removes nothing: result() says which.
    bool apply();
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
