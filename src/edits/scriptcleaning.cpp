/*
 * Cleans the save's script data block in place and can put the old block back. apply first has a
 * cleaned result made, and gives it to the save only when the block was understood and something
 * is removed. The bytes it replaced are kept in m_before, which also marks that a change stands
 * and so gates both apply and revert.
 */
#include "edits/scriptcleaning.h"

#include "browser/longwork.h"
#include "browser/nodebytes.h"
#include "model/papyrus/papyrusblock.h"

namespace quillmark {

TScriptCleaning::TScriptCleaning(TFOSFile &f, TPapyrusCleanChoice choice)
    : m_file(f), m_choice(std::move(choice))
{}

TGlobalData *TScriptCleaning::entry() const
{
    for (TGlobalData &g : m_file.GlobalDataTable3)
        if (g.Type == kPapyrusEntryType)
            return &g;
    return nullptr;
}

std::optional<TNodePath> TScriptCleaning::entryNode() const
{
    // The table's entries are the section's children in list order.
    for (size_t i = 0; i < m_file.GlobalDataTable3.size(); ++i)
        if (m_file.GlobalDataTable3[i].Type == kPapyrusEntryType)
            return TNodePath::of({secGlobalData3, int(i)});
    return std::nullopt;
}

std::vector<TNodePath> TScriptCleaning::changedNodes() const
{
    const std::optional<TNodePath> node = entryNode();
    return node ? GlobalDataBytesNodes(*node) : std::vector<TNodePath>();
}

bool TScriptCleaning::apply(const TProgressEvent &progress)
{
    // A second apply would overwrite the one copy of the original block, so it is refused until
    // revert has emptied m_before.
    if (m_before)
        return false;
    // The choice's reading of the block goes as soon as the clean no longer needs it.
    TPapyrusCleanChoice choice = m_choice;
    m_choice.Plan.reset();
    m_result = CleanPapyrus(m_file, std::move(choice), true, progress);
    TGlobalData *g = entry();
    if (!g || !m_result.Understood || m_result.removed() == 0)
        return false;
    // Copied before ApplyPapyrusClean replaces the entry's data, and kept in m_before only once
    // that has succeeded.
    TBytes before = g->Data;
    if (!ApplyPapyrusClean(m_file, std::move(m_result)))
        return false;
    m_before = std::move(before);
    return true;
}

bool TScriptCleaning::run(TWorkRunner &runner)
{
    // Stays false when the runner does not start the work.
    bool applied = false;
    runner.runWithProgress([&](const TProgressEvent &progress) { applied = apply(progress); });
    return applied;
}

bool TScriptCleaning::revert()
{
    TGlobalData *g = entry();
    if (!m_before || !g)
        return false;
    g->Data = std::move(*m_before);
    g->Length = uint32_t(g->Data.size());
    m_before.reset();
    return true;
}

} // namespace quillmark
