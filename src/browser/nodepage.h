#pragma once

// One page of the editor area. A page shows the node the host hands it and, when that node
// becomes the edited node, writes its own content back on commit: everything a page knows
// about its node lives in the page. Pages talk upward only through signals.

#include "browser/pagecommits.h"
#include "browser/selectionrules.h"
#include "browser/tmyrec.h"
#include "model/edits/fosrestore.h"

#include <QMessageBox>
#include <QWidget>

#include <optional>
#include <vector>

class QLineEdit;

namespace quillmark {

// A value edit that a commit wrote into the model: the node it was made at, the part of the
// model it changed as it was before and after, the nodes whose text changed, and what the
// user would call it ("Edit Player level").
struct TValueEdit
{
    TNodePath Node; // the node the tree selects when the edit is undone or done again
    TNodeUnit Before;
    TNodeUnit After;
    std::vector<TNodePath> Changed;
    QString Name;
};

class TDialogs;
class TWorkRunner;

class TNodePage : public QWidget
{
    Q_OBJECT
public:
    // The page is named and captioned after `id` ("tsData", "Data").
    explicit TNodePage(TEditorPage id, QWidget *parent = nullptr);

    TEditorPage pageId() const { return m_id; }

    // Fills the page from the node at `path` of `f`. False when the node cannot be shown: the
    // editor area is then hidden and nothing is edited. Filling twice gives the same result.
    virtual bool showNode(TFOSFile &f, const TNodePath &path, const TMyRec &rec);

    // Writes the page's content back into the node it showed, whose record is `rec` now.
    // Returns the nodes whose text changed. A page whose content the user did not touch
    // writes nothing.
    virtual std::vector<TNodePath> commit(TFOSFile &f, const TNodePath &path, const TMyRec &rec);

    // commit, told to whoever keeps the history of the save: when the model differs from what
    // it was when the page was shown the node (or last committed it), valueEdited says how.
    // Pages that write while the user types are covered by that as well. Returns commit's
    // nodes. An undo or redo of the edit selects `shownAt`, `path` when none is given.
    std::vector<TNodePath> commitRecorded(TFOSFile &f, const TNodePath &path, const TMyRec &rec,
                                          const std::optional<TNodePath> &shownAt = {});

    // Whether the last commit refused the page's content (the user was told why). A page
    // that `keepsRefusedInput` then stays on its node, so the input can be corrected.
    bool commitRefused() const { return m_refused; }
    virtual bool keepsRefusedInput() const { return false; }

    // True for pages that keep the node they were shown to themselves (the global data
    // lists edit their entry directly): the host then holds no edited node for them.
    virtual bool takesOverNode() const { return false; }

    // Lets go of everything taken from the model, without writing anything back: the model is
    // about to be cleared or replaced.
    virtual void release() {}

    static const char *pageName(TEditorPage id);    // "tsMain" ...
    static const char *pageCaption(TEditorPage id); // "Main" ...

    // What the page asks the user through, and what runs its long work; both must outlive the
    // page. The editor host sets them for the pages it holds.
    void setServices(TDialogs &dialogs, TWorkRunner &runner);

protected:
    TDialogs &dialogs() const;
    TWorkRunner &workRunner() const;

    // What the next commit is to be called in the history instead of "Edit" and the node's
    // name, for a commit the page asks for on the user's command ("Import").
    void nameNextCommit(const QString &name) { m_nextCommitName = name; }

    // Tells the user why the content cannot be written ("Error", error icon) and marks the
    // running commit as refused.
    void refuseCommit(const QString &text);

    // One edit box named `name` across the top of the page, stretching with it: the layout
    // of the pages that edit one value as text.
    QLineEdit *addLineEdit(const char *name);

    // Lets only the characters `filter` allows be typed into `edit`, turning some into upper
    // case. Pasted text and keys without a character (arrows, shortcuts) are left alone.
    static void filterTypedCharacters(QLineEdit *edit, TCharFilter filter);

signals:
    // A message box for the user: "Error" with the error icon and the like.
    void message(QMessageBox::Icon icon, const QString &title, const QString &text);
    // The page wrote into the model outside a commit: the node's tree text is stale.
    void nodeChanged(const TNodePath &path);
    // The page changed its content on the user's command and wants it written back now,
    // as if the edited node were left (the host ignores it from a page not editing a node).
    void commitRequested();
    // A commit changed the model (see commitRecorded).
    void valueEdited(const TValueEdit &edit);

private:
    friend class TEditorHost;
    TEditorPage m_id;
    bool m_refused = false;
    QString m_nextCommitName;
    // The part of the model the shown node belongs to, as it was when shown or last committed;
    // the host keeps it.
    TNodeUnit m_unchanged;
    TDialogs *m_dialogs = nullptr;
    TWorkRunner *m_runner = nullptr;
};

} // namespace quillmark
