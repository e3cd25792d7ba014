#pragma once

// The main window: owns the one save model, the structure tree and the editor area, and keeps
// their layout, the file commands and the routing between them; what a page knows lives in
// its page, the structure edits in TStructureEdits, the search in TSearchPanel and long work
// in TLongWork. Everything runs on the GUI thread; a load or save re-enters the event loop
// only through its progress callback, and while one runs nothing but Break acts on the model.

#include "browser/nodebytes.h"
#include "browser/tmyrec.h"
#include "model/save/fosfile.h"
#include "model/save/fosio.h"
#include "model/save/fileresult.h"
#include "model/text/codepage.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QModelIndex;
class QSplitter;

namespace quillmark {

class TDataPage;
class TDialogs;
class TEditorHost;
class TFolderSurvey;
class TFormsPage;
class TGlassButton;
class TLongWork;
class TSaveMenu;
class TSaveHistory;
class TSavePages;
class TSearchPanel;
class TStructureEdits;
class TStructureModel;
class TStructureView;
class TUnsavedWork;

class TfMain : public QMainWindow
{
    Q_OBJECT
public:
    // The window with the real dialogs.
    explicit TfMain(QWidget *parent = nullptr);
    // The window asking everything through `dialogs`, which must outlive it.
    explicit TfMain(TDialogs &dialogs, QWidget *parent = nullptr);
    ~TfMain() override;

    // The one load path: the Open button, a dropped file and the file named at start-up. Unsaved
    // changes to the open save are asked about first.
    void OpenFile(const QString &fileName);

    void btnOpenClick();
    void btnSaveClick();
    // The save menu's items: Normal, Uncompressed, Max compress. True once the file is written.
    bool pmiClick(TSaveMode mode);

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

    // "Compare with…": reads a second save (with the progress display and Break), lists what
    // it differs in from the open one on the Compare page and lets it go again. The open save
    // is compared with its edits, the edited node committed first.
    void CompareWith();
    void CompareWithFile(const QString &fileName);

    TFOSFile &fosFile() { return m_fos; }
    const QString &currentFileName() const { return m_currentFileName; }
    const std::optional<TNodePath> &editedNode() const;
    TStructureModel *structureModel() const { return m_tree; }
    TBytesEditor &hexBytes();
    bool isBusy() const;
    TStructureEdits &structureEdits() const { return *m_edits; }
    TSaveHistory &history() const { return *m_history; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    // A glass button of the program's look that runs `onClick` unless work runs.
    TGlassButton *MakeButton(const QString &caption, const std::function<void()> &onClick,
                             int image, const QRect &geometry);
    void createWorkplace();
    void createStructurePanel();
    void createPages();
    void createShortcuts();

    void onTreeSelectionChanged();
    void setEditorAreaVisible(bool visible);
    void UpdateStructureButtons();
    // Lets go of every reference into the model: tree, edited node and page content.
    void detachFromModel();
    void setBusy(bool busy);
    // Shows what a file operation's result means, when it is anything to show.
    void reportResult(const TResultMessage &message);

    // The "Delete" button: the Forms list's selected rows while that page is shown, else the
    // selected tree node.
    void btnDeleteClick();
    // Open the tree at the first change form of type ACHR / NPC_, when there is one.
    void SelectFirstForm(uint8_t type);

    // The Forms page's requests: a selected row, the Delete key and a double-click on a row.
    void lvFormsSelectItem();
    void lvFormsDeleteKey(const std::vector<int32_t> &indexes);

    TFOSFile m_fos;
    QString m_currentFileName;
    std::unique_ptr<TDialogs> m_ownDialogs;
    TDialogs *m_dialogs = nullptr;
    TLongWork *m_work = nullptr;
    TStructureEdits *m_edits = nullptr;
    TSaveHistory *m_history = nullptr;
    TUnsavedWork *m_unsaved = nullptr;
    TSavePages *m_savePages = nullptr;
    TFolderSurvey *m_survey = nullptr;

    TStructureModel *m_tree = nullptr;
    QSplitter *spSplit = nullptr;
    QWidget *pnStructure = nullptr;
    TStructureView *vtStructure = nullptr;
    TSearchPanel *pnSearch = nullptr;
    QWidget *pnWorkplace = nullptr;
    QLabel *imLogo = nullptr;
    QLabel *lbLink = nullptr;
    QLabel *pnStatus = nullptr;
    TEditorHost *pcEditors = nullptr;
    TDataPage *tsData = nullptr;
    TFormsPage *tsForms = nullptr;
    TGlassButton *btnOpen = nullptr;
    TGlassButton *btnPlayerACHR = nullptr;
    TGlassButton *btnPlayerNPC = nullptr;
    TGlassButton *btnReport = nullptr;
    TGlassButton *btnDelete = nullptr;
    TGlassButton *btnAdd = nullptr;
    TGlassButton *btnSave = nullptr;
    TSaveMenu *pmSave = nullptr;
};

} // namespace quillmark
