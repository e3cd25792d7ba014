/*
 * Runs edits on the save and keeps them in one line of steps: the first m_done are in force, those
 * after them wait for redo. Apply, undo and redo share one path: collect the notices, tell the
 * listeners, change m_file, tell them again with the same list. While a group is open, edits
 * change the save at once but gather in m_group, and endGroup turns them into a single step.
 */
#include "model/document/savedocument.h"

#include <algorithm>
#include <utility>

namespace quillmark {

namespace {

// What taking a step back touches: its notices in the opposite order, rows that came going.
std::vector<TChangeNotice> Inverse(std::vector<TChangeNotice> notices)
{
    // The last change is taken back first, so row numbers fit the list as it stands then: rows
    // inserted at 2 and then at 5 are told as removed at 5, then at 2.
    std::reverse(notices.begin(), notices.end());
    for (TChangeNotice &notice : notices) {
        if (notice.Kind == TChangeNotice::TKind::RowsInserted)
            notice.Kind = TChangeNotice::TKind::RowsRemoved;
        else if (notice.Kind == TChangeNotice::TKind::RowsRemoved)
            notice.Kind = TChangeNotice::TKind::RowsInserted;
    }
    return notices;
}

} // namespace

void TSaveDocument::reset(TFOSFile file)
{
    m_file = std::move(file);
    m_group.reset();
    clear();
}

void TSaveDocument::clear()
{
    m_steps.clear();
    m_done = 0;
    m_saved = 0;
}

bool TSaveDocument::apply(std::unique_ptr<TSaveEdit> edit)
{
    if (!edit || !edit->canApply(m_file))
        return false;
    const std::vector<TChangeNotice> notices = edit->notices();
    tellBefore(notices);
    edit->apply(m_file);
    tellAfter(notices);
    if (m_group) {
        m_group->Edits.push_back(std::move(edit));
        return true;
    }
    TStep step;
    // The name is read before the move below, which leaves edit empty.
    step.Name = edit->name();
    step.Edits.push_back(std::move(edit));
    pushStep(std::move(step));
    return true;
}

void TSaveDocument::pushStep(TStep step)
{
    // What could be redone is gone; a save that lay among those steps can no longer be reached.
    m_steps.erase(m_steps.begin() + std::ptrdiff_t(m_done), m_steps.end());
    // With m_done 3 and a save at 5, steps 4 and 5 have just gone, so the saved mark is dropped; a
    // mark at 3 or lower stays, as undo can still get there.
    if (m_saved && *m_saved > m_done)
        m_saved.reset();
    m_steps.push_back(std::move(step));
    ++m_done;
}

void TSaveDocument::beginGroup(std::string name)
{
    if (m_group)
        return;
    m_group.emplace();
    m_group->Name = std::move(name);
}

void TSaveDocument::endGroup()
{
    if (!m_group)
        return;
    TStep step = std::move(*m_group);
    m_group.reset();
    if (!step.Edits.empty())
        pushStep(std::move(step));
}

bool TSaveDocument::undo()
{
    // Edits of an open group are already in the save but not yet in m_steps; reverting an older
    // step beneath them would break the order.
    if (m_group || !canUndo())
        return false;
    TStep &step = m_steps[m_done - 1];
    const std::vector<TChangeNotice> notices = Inverse(noticesOf(step));
    tellBefore(notices);
    // Backwards, because a later edit may rest on what an earlier one of the step left.
    for (auto edit = step.Edits.rbegin(); edit != step.Edits.rend(); ++edit)
        (*edit)->revert(m_file);
    // Moved before the listeners are told, so one that asks canUndo or undoName gets the new
    // state.
    --m_done;
    tellAfter(notices);
    return true;
}

bool TSaveDocument::redo()
{
    if (m_group || !canRedo())
        return false;
    TStep &step = m_steps[m_done];
    const std::vector<TChangeNotice> notices = noticesOf(step);
    tellBefore(notices);
    // An edit that applied once applies again on the save it left: the steps after it were
    // undone first.
    for (const std::unique_ptr<TSaveEdit> &edit : step.Edits)
        edit->apply(m_file);
    ++m_done;
    tellAfter(notices);
    return true;
}

std::string TSaveDocument::undoName() const
{
    return canUndo() ? m_steps[m_done - 1].Name : std::string();
}

std::string TSaveDocument::redoName() const
{
    return canRedo() ? m_steps[m_done].Name : std::string();
}

void TSaveDocument::addListener(TDocumentListener *listener)
{
    if (listener &&
        std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void TSaveDocument::removeListener(TDocumentListener *listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener),
                      m_listeners.end());
}

std::vector<TChangeNotice> TSaveDocument::noticesOf(const TStep &step) const
{
    std::vector<TChangeNotice> notices;
    for (const std::unique_ptr<TSaveEdit> &edit : step.Edits) {
        std::vector<TChangeNotice> more = edit->notices();
        notices.insert(notices.end(), more.begin(), more.end());
    }
    return notices;
}

void TSaveDocument::tellBefore(const std::vector<TChangeNotice> &notices)
{
    for (TDocumentListener *listener : m_listeners)
        listener->aboutToChange(notices);
}

void TSaveDocument::tellAfter(const std::vector<TChangeNotice> &notices)
{
    for (TDocumentListener *listener : m_listeners)
        listener->changed(notices);
}

} // namespace quillmark
