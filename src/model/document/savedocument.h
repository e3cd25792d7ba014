#pragma once

// The one owner of a save that is being edited: every change goes through apply() as a
// TSaveEdit, which the document keeps for undo and redo, and each listener hears before and
// after each change what it touches. Nothing else writes into the save it holds.

#include "model/document/saveedit.h"
#include "model/save/fosfile.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillmark {

// Told of every change the document makes: apply, undo and redo alike.
class TDocumentListener
{
public:
    virtual ~TDocumentListener() = default;
    virtual void aboutToChange(const std::vector<TChangeNotice> &notices) { (void)notices; }
    virtual void changed(const std::vector<TChangeNotice> &notices) { (void)notices; }
};

class TSaveDocument
{
public:
    TSaveDocument() = default;
    explicit TSaveDocument(TFOSFile file) : m_file(std::move(file)) {}
    TSaveDocument(const TSaveDocument &) = delete;
    TSaveDocument &operator=(const TSaveDocument &) = delete;

    const TFOSFile &file() const { return m_file; }
    // A new save, with no history, unmodified.
    void reset(TFOSFile file);
    // The history goes; the save stays as it is and counts as saved.
    void clear();

    // Applies `edit` and keeps it as the next undo step (inside an open group, as part of
    // that step); what could be redone is gone. False, with nothing kept, changed or told,
    // when the edit cannot be made.
    bool apply(std::unique_ptr<TSaveEdit> edit);
    // Edits applied between these two are one step, named `name`; groups do not nest (an inner
    // begin is part of the outer group). An empty group leaves no step.
    void beginGroup(std::string name);
    void endGroup();

    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < m_steps.size(); }
    // False when there is nothing to undo or redo, or a group is open.
    bool undo();
    bool redo();
    // The names of the step that undo() and redo() would take; empty where there is none.
    std::string undoName() const;
    std::string redoName() const;
    size_t stepCount() const { return m_steps.size(); }

    // Whether the save differs, by its steps, from the one last saved (or loaded).
    bool isModified() const { return !m_saved || *m_saved != m_done; }
    // The save as it stands is the one on disk now.
    void markSaved() { m_saved = m_done; }

    // Listeners are not owned, and must be removed before they go.
    void addListener(TDocumentListener *listener);
    void removeListener(TDocumentListener *listener);

private:
    struct TStep
    {
        std::string Name;
        std::vector<std::unique_ptr<TSaveEdit>> Edits;
    };
    // Keeps `step` as the next undo step, in place of any that could be redone.
    void pushStep(TStep step);
    std::vector<TChangeNotice> noticesOf(const TStep &step) const;
    void tellBefore(const std::vector<TChangeNotice> &notices);
    void tellAfter(const std::vector<TChangeNotice> &notices);

    TFOSFile m_file;
    std::vector<TStep> m_steps;
    size_t m_done = 0; // steps applied; those beyond can be redone
    // The number of steps applied when the save was last saved; none once that state cannot
    // be reached again (its steps were undone and replaced).
    std::optional<size_t> m_saved = 0;
    std::optional<TStep> m_group;
    std::vector<TDocumentListener *> m_listeners;
};

} // namespace quillmark
