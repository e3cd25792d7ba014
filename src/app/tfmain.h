#pragma once

// The main window: owns the one save model, the structure tree, the editor pages, the hex
// editor and the file commands. Everything runs on the GUI thread; a load or save re-enters
// the event loop only through its progress callback, and while one runs nothing but Break
// acts on the model.

#include "model/fosfile.h"
#include "browser/nodebytes.h"
#include "browser/tmyrec.h"
#include "app/uhelper.h"

#include <QMainWindow>
#include <QMessageBox>

#include <memory>
#include <optional>
#include <vector>

class QAction;
class QItemSelection;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QSplitter;
class QStackedWidget;
class QTreeView;
class QTreeWidget;

namespace quillmark {

class TGlassButton;
class HexHeaderGrid;
class THexEditor;
class THexPort;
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
    // The save menu's items, told apart by their tag: 0 Normal, 1 Uncompressed, 2 Max compress.
    void pmiClick(int tag);
    void btnBreakClick() { m_userBreak = true; }

    // Puts the window into the state that matches the current file name.
    void Refresh();
    void FormResize();

    // The tree's selection change: a node, or an invalid index when the selection is cleared
    // (which commits the edited node).
    void vtStructureChange(const QModelIndex &node);
    // Writes the edited node's editor content back into the model; the node stays edited.
    void CommitEditedNode();

    // Structure edits started by the "Add"/"Delete" buttons and the Insert/Delete keys.
    void AddToStructure();
    void DeleteFromStructure();

    TFOSFile &fosFile() { return m_fos; }
    const QString &currentFileName() const { return m_currentFileName; }
    const std::optional<TNodePath> &editedNode() const { return m_editedNode; }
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

    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TGlassButton *MakeButton(const QString &caption, bool enabled, void (TfMain::*onClick)(),
                             int imageIndex, QWidget *parent, Qt::Edges anchors, int width,
                             int height, int top, int left);
    void createWorkplace();
    void createStructurePanel();
    void createPages();
    QWidget *createDataPage();
    void createSaveMenu();
    void createShortcuts();

    void onTreeSelectionChanged();
    void treeKeyUp(QKeyEvent *event);
    void setEditorAreaVisible(bool visible);
    void runPageFill();
    void UpdateStructureButtons();
    // Lets go of every reference into the model: tree, edited node and editor content.
    void detachFromModel();

    void tsStringShow();
    void tsFloatShow();
    void tsFlagsShow();
    void commitFloat(const TMyRec &rec);
    void commitString(const TMyRec &rec);
    void commitFlags(const TMyRec &rec);

    void ShowProgress();
    void HideProgress();
    void onProgress(int position, bool &breakFlag);
    void setBusy(bool busy);
    void finishOperation();
    void reportSaveResult(int result, int lastIOResult, const QString &fileName);

    void F3Pressed();

    TFOSFile m_fos;
    QString m_currentFileName;
    bool m_userBreak = false;
    bool m_busy = false;
    bool m_closeRequested = false;
    std::optional<TNodePath> m_editedNode;
    // The entry "Data" node that a global-data list page took over.
    std::optional<TNodePath> m_listNode;
    TBytes m_hexBuffer;
    // Editor texts as filled, so an untouched editor writes nothing back.
    QString m_filledText;
    std::unique_ptr<TTaskbarProgress> m_taskbar;
    std::vector<QIcon> m_images;

    TStructureModel *m_tree = nullptr;
    QSplitter *spSplit = nullptr;
    QWidget *pnStructure = nullptr;
    QTreeView *vtStructure = nullptr;
    QWidget *pnSearch = nullptr;
    QLineEdit *edSearch = nullptr;
    TGlassButton *btnSearch = nullptr;
    QWidget *pnWorkplace = nullptr;
    QLabel *imLogo = nullptr;
    QLabel *lbLink = nullptr;
    QLabel *pnStatus = nullptr;
    QStackedWidget *pcEditors = nullptr;
    std::vector<QWidget *> m_pages;
    QWidget *tsData = nullptr;
    QWidget *pnData = nullptr;
    HexHeaderGrid *sgHeader = nullptr;
    THexEditor *m_hexEditor = nullptr;
    std::unique_ptr<THexPort> m_hex;
    QLineEdit *edWString = nullptr;
    QLineEdit *edFloat = nullptr;
    QTreeWidget *tvFlags = nullptr;
    TGlassButton *btnOpen = nullptr;
    TGlassButton *btnPlayerACHR = nullptr;
    TGlassButton *btnPlayerNPC = nullptr;
    TGlassButton *btnDelete = nullptr;
    TGlassButton *btnAdd = nullptr;
    TGlassButton *btnSave = nullptr;
    TGlassButton *btnExport = nullptr;
    TGlassButton *btnImport = nullptr;
    TGlassButton *btnZero = nullptr;
    QMenu *pmSave = nullptr;
    QAction *pmiNormal = nullptr;
    QAction *pmiUncompress = nullptr;
    QAction *pmiCompress = nullptr;
    TGlassButton *btnBreak = nullptr;
    TVistaProgressBar *pbProgress = nullptr;
};

} // namespace quillmark
