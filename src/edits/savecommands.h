#pragma once

// The commands of the save's history. Each keeps what it needs to put the model back exactly:
// a value edit the part of the model it changed, before and after; a structure edit the
// elements it took out (moved, not copied) with their places, and the counters as they were.
// Each moves the tree along node by node, as the edit itself did, and selects what it was
// about.

#include "browser/nodepage.h"
#include "model/edits/fosedits.h"
#include "model/edits/fosrestore.h"

#include <QUndoCommand>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmark {

class TSaveHistory;

// A value written by a page, a Data-page commit, an import, the cleaning of the script data.
class TValueCommand : public QUndoCommand
{
public:
    // The edit has been made already: the first redo does nothing.
    TValueCommand(TSaveHistory &history, TValueEdit edit);
    void undo() override;
    void redo() override;

private:
    void put(const TNodeUnit &unit);

    TSaveHistory &m_history;
    TValueEdit m_edit;
    bool m_done = true;
};

// Add or Delete of one element of the lists the structure edits change.
class TElementCommand : public QUndoCommand
{
public:
    // Appends `element` to the list a structure edit at `path` adds to; the caller has made
    // sure it is accepted (CheckElement).
    static TElementCommand *add(TSaveHistory &history, const TNodePath &path,
                                TNewElement element, const QString &name);
    // Removes the element at `path`, which DeleteAllowed.
    static TElementCommand *remove(TSaveHistory &history, const TNodePath &path,
                                   const QString &name);
    void undo() override;
    void redo() override;

private:
    TElementCommand(TSaveHistory &history, const QString &name);
    // Takes the element at m_element out, the tree following; false when it could not leave.
    bool takeOut();
    void putBack();

    TSaveHistory &m_history;
    bool m_adds = false;
    bool m_first = true;
    TNodePath m_element;
    // The new element, until the first redo appends it.
    std::optional<TNewElement> m_new;
    TNodePath m_addPath;
    // The element while it is out of the model.
    std::optional<TTakenElement> m_taken;
    // The counters and sizes before and after the change.
    TDerivedFields m_before;
    TDerivedFields m_after;
};

// The Forms list's Delete of many change forms, and a plugin's change forms taken out.
class TFormsCommand : public QUndoCommand
{
public:
    // Deletes the change forms at `indexes` (1-based, any order); `firstRow` is the list row
    // to select afterwards, where the first selected one was.
    TFormsCommand(TSaveHistory &history, std::vector<int32_t> indexes, int firstRow,
                  const QString &name);
    void undo() override;
    void redo() override;

private:
    TSaveHistory &m_history;
    std::vector<int32_t> m_positions; // 0-based
    int m_firstRow = -1;
    bool m_first = true;
    TTakenForms m_taken;
    TDerivedFields m_before;
    TDerivedFields m_after;
};

} // namespace quillmark
