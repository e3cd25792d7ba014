#pragma once

// The main window: owns the one save model, the structure tree and the editor area, and keeps
// their layout, the file commands, the progress display and the routing between them; what a
// page knows lives in its page. Everything runs on the GUI thread; a load or save re-enters
// the event loop only through its progress callback, and while one runs nothing but Break
// acts on the model.

#include "app/uhelper.h"
#include "browser/nodebytes.h"
#include "browser/tmyrec.h"
#include "edits/formspage.h"
#include "model/text/codepage.h"
#include "model/save/fileresult.h"
#include "model/save/fosfile.h"
#include "model/save/fosio.h"

#include <QMainWindow>
#include <QMessageBox>

#include <memory>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QSplitter;
class QTreeView;

namespace quillmark {

class TDataPage;
class TEditorHost;
class TComparePage;
class TReportPage;
class TGlassButton;
class TStructureModel;
class TVistaProgressBar;

class TfMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfMain(QWidget *parent = nullptr);
    ~TfMain() override;

    // The one load path: the Open button, a dropped file and the file named at start-up.
    void OpenFile(const QString &fileName);

    void btnOpenClick();
    void btnSaveClick();
    // The save menu's items: Normal, Uncompressed, Max compress.
    void pmiClick(TSaveMode mode);
    void btnBreakClick() { m_userBreak = true; }

    // Puts the window into the state that matches the current file name.
    void Refresh();
    void FormResize();

    // The tree's selection change: a node, or an invalid index when the selection is cleared.
    // Either way the edited node is committed first, whoever calls.
    void vtStructureChange(const QModelIndex &node);
    // Writes the edited node's editor content back into the model; the node stays edited.
    // False when the edited node's page refused its content (the user has been told why).
    bool CommitEditedNode();

    // Reads and writes the save's 8-bit texts in `page` from now on, and keeps the choice for
    // the next run. The edited node is committed first in the old page; when its page refuses
    // its content, nothing changes. The tree and the shown page are drawn again in the new one.
    void chooseCodePage(TCodePage page);

    // One search from the selected node (none: from the top) for the text of the search box.
    void btnSearchClick();
    // Selects the first node after `start` (none: the hidden root, so the file's root comes
    // first) whose caption matches `text` with "*" and "?", in any case; the walk wraps round
    // and tests `start` last. Shows "Not found" and sounds the error when nothing matches.
    // The edited node is committed once first; when its page refuses, nothing is searched.
    bool SearchTree(const std::optional<TNodePath> &start, const QString &text);

    // Structure edits started by the "Add"/"Delete" buttons and the Insert/Delete keys: an
    // element appended under the selected section or list node, or the selected element
    // removed. The tree follows without being rebuilt.
    void AddToStructure();
    void DeleteFromStructure();
    // Deletes the change forms at `indexes` (1-based, as the Forms list shows them, any
    // order), then lists the rest and selects the row where the first selected one was.
    // Virtual so that tests see the call.
    virtual void DeleteSelectedForms(const std::vector<int32_t> &indexes);
    // The "Delete" button: the Forms list's selected rows while that page is shown, else the
    // selected tree node.
    void btnDeleteClick();
    // Open the tree at the first change form of type ACHR / NPC_, when there is one.
    void btnFirstACHRClick();
    void btnFirstNPCClick();

    // The "Report" button: what fills the save, on the Report page, with nothing selected in
    // the tree (the edited node is committed first; when its page refuses, nothing changes).
    void btnReportClick();
    // Removes every change form of the plugin named `name` (8-bit, as stored) after the user
    // confirms their number, as if they were deleted from the Forms list.
    void StripPluginForms(const QByteArray &name);

    // "Compare with…": reads a second save (with the progress display and Break), lists what
    // it differs in from the open one on the Compare page and lets it go again. The open save
    // is compared with its edits, the edited node committed first.
    void CompareWith();
    void CompareWithFile(const QString &fileName);
    // Shows the last comparison's page again.
    void showComparison();

    TFOSFile &fosFile() { return m_fos; }
    const QString &currentFileName() const { return m_currentFileName; }
    const std::optional<TNodePath> &editedNode() const;
    TStructureModel *structureModel() const { return m_tree; }
    TBytesEditor &hexBytes();
    bool isBusy() const { return m_busy; }

protected:
    // Seams for dialogs, so that tests can answer them. An empty name means cancelled.
    virtual QString chooseOpenFileName();
    virtual QString chooseSaveFileName();
    virtual void showMessage(QWidget *owner, QMessageBox::Icon icon, const QString &title,
                             const QString &text);
    virtual void showAbout();
    // The sound of a failed search; a seam so that tests can hear it.
    virtual void playErrorSound();
    // The Add dialogs: the element the user built, or none when cancelled.
    virtual std::optional<TChangeForm> askChangeForm();
    virtual std::optional<TFormIDEntry> askFormIDEntry();
    // A one-line input box, empty at start; an empty text when cancelled.
    virtual QString askText(const QString &caption, const QString &prompt);
    // A question with Yes and No; true for Yes.
    virtual bool askYesNo(const QString &title, const QString &text);

    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A glass button of the program's look that runs `onClick` (when set).
    TGlassButton *MakeButton(const QString &caption, void (TfMain::*onClick)(), int image,
                             QWidget *parent, const QRect &geometry,
                             Qt::Edges anchors = Qt::LeftEdge | Qt::TopEdge);
    void createWorkplace();
    void createStructurePanel();
    void createPages();
    void createSaveMenu();
    void createShortcuts();

    // The tree's selected node, or an invalid index.
    QModelIndex selectedNode() const;
    // Appends a text typed into an input box to one of the name lists.
    void AddName(const QModelIndex &list, int nameList, const QString &caption,
                 const QString &prompt, const QString &duplicateText);
    void AddVisitedWorldspace(const QModelIndex &section);
    // Selects, focuses and opens the first change form whose type is `type`.
    void SelectFirstForm(uint8_t type);

    void onTreeSelectionChanged();
    void treeKeyUp(QKeyEvent *event);
    void setEditorAreaVisible(bool visible);
    void UpdateStructureButtons();
    // Lets go of every reference into the model: tree, edited node and page content.
    void detachFromModel();

    void ShowProgress();
    void HideProgress();
    void onProgress(int position, bool &breakFlag);
    void setBusy(bool busy);
    void finishOperation();
    // Shows what a file operation's result means, when it is anything to show.
    void reportResult(const TResultMessage &message);

    // The Forms page's requests: a selected row, the Delete key, a double-click on a row and
    // an export that runs with the progress display.
    void lvFormsSelectItem();
    void lvFormsDeleteKey(const std::vector<int32_t> &indexes);
    void lvFormsDblClick(int32_t index);
    void RunWithProgress(const TProgressWork &work);

    void F3Pressed();
    void edSearchChange();
    // Opens the node's branch and makes it the tree's one selected, current and visible node.
    void revealNode(const TNodePath &path);
    // Leaves the tree without a selected node, the edited node committed. False when its page
    // refused the content: the node stays selected and edited.
    bool leaveTree();
    // Shows `page`, a page of the whole save, in the editor area.
    void showSavePage(TNodePage *page);
    // The Forms list of the whole save, filtered to `text`.
    void showFormsFiltered(const QString &text);

    TFOSFile m_fos;
    QString m_currentFileName;
    bool m_userBreak = false;
    bool m_busy = false;
    bool m_closeRequested = false;
    std::unique_ptr<TTaskbarProgress> m_taskbar;

    TStructureModel *m_tree = nullptr;
    QSplitter *spSplit = nullptr;
    QWidget *pnStructure = nullptr;
    QTreeView *vtStructure = nullptr;
    QWidget *pnSearch = nullptr;
    QLabel *lbSearch = nullptr;
    QLineEdit *edSearch = nullptr;
    QLabel *stNotFound = nullptr;
    TGlassButton *btnSearch = nullptr;
    QWidget *pnWorkplace = nullptr;
    QLabel *imLogo = nullptr;
    QLabel *lbLink = nullptr;
    QLabel *pnStatus = nullptr;
    TEditorHost *pcEditors = nullptr;
    TDataPage *tsData = nullptr;
    TFormsPage *tsForms = nullptr;
    TReportPage *tsReport = nullptr;
    TComparePage *tsCompare = nullptr;
    TGlassButton *btnOpen = nullptr;
    TGlassButton *btnPlayerACHR = nullptr;
    TGlassButton *btnPlayerNPC = nullptr;
    TGlassButton *btnReport = nullptr;
    TGlassButton *btnDelete = nullptr;
    TGlassButton *btnAdd = nullptr;
    TGlassButton *btnSave = nullptr;
    QMenu *pmSave = nullptr;
    QAction *pmiNormal = nullptr;
    QAction *pmiUncompress = nullptr;
    QAction *pmiCompress = nullptr;
    TGlassButton *btnBreak = nullptr;
    TVistaProgressBar *pbProgress = nullptr;
};

} // namespace quillmark
