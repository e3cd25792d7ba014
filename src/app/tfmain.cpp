/*
 * Builds the main window and connects its parts: the structure tree on the left, and on the right
 * a row of buttons, the editor pages and a status line. Both constructors end in build(), which
 * makes objects in dependency order, because many take references to parts made earlier. After
 * that, buttons, shortcuts and tree keys do nothing while isBusy(), and otherwise hand the request
 * to a helper such as m_edits or m_savePages. These helpers share one m_fos, one tree model and
 * one editor host, so the destructor detaches those before it clears the save. FormResize() alone
 * sets the workplace's layout.
 */
#include "app/tfmain.h"

#include "app/appimages.h"
#include "app/codepagemenu.h"
#include "app/dropopener.h"
#include "app/foldersurvey.h"
#include "app/mainpage.h"
#include "app/savemenu.h"
#include "app/screenpage.h"
#include "app/startplace.h"
#include "app/unsavedwork.h"
#include "app/uhelper.h"
#include "app/windowdialogs.h"
#include "browser/datapage.h"
#include "browser/editorhost.h"
#include "browser/flagspage.h"
#include "browser/floatpage.h"
#include "browser/integerpage.h"
#include "browser/longwork.h"
#include "browser/papyruspage.h"
#include "browser/readcalcpage.h"
#include "browser/searchpanel.h"
#include "browser/stringpage.h"
#include "browser/structuremodel.h"
#include "browser/structureview.h"
#include "controls/styled/glassimages.h"
#include "controls/styled/tglassbutton.h"
#include "edits/comparepage.h"
#include "edits/formspage.h"
#include "edits/globaldatapages.h"
#include "edits/reportpage.h"
#include "edits/savehistory.h"
#include "edits/savepages.h"
#include "edits/structureedits.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QShortcut>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmark {

namespace {

constexpr int kTopBarBottom = 27; // the Open button's bottom edge
constexpr int kStatusHeight = 18;

} // namespace

// m_dialogs is taken from m_ownDialogs in the initializer list, which works only because the class
// declares m_ownDialogs first; swapping the two members would read the pointer before it exists.
TfMain::TfMain(QWidget *parent)
    : QMainWindow(parent), m_ownDialogs(std::make_unique<TWindowDialogs>()),
      m_dialogs(m_ownDialogs.get())
{
    build();
}

// m_ownDialogs stays null here, so the caller keeps ownership of `dialogs`.
TfMain::TfMain(TDialogs &dialogs, QWidget *parent) : QMainWindow(parent), m_dialogs(&dialogs)
{
    build();
}

void TfMain::build()
{
    setObjectName("fMain");
    // Before anything shows a text of a save.
    SetCodePage(StoredCodePage());
    setWindowIcon(MakeAppIcon());
    setWindowTitle("Quillmark " + QLocale().toString(BuildDate(), QLocale::ShortFormat));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    setPalette(pal);
    setAutoFillBackground(true);
    // The busy test is passed as a callable, so it is answered at the moment it is asked and not
    // fixed at construction.
    new TDropOpener(
        *this, [this] { return isBusy(); }, [this](const QString &name) { OpenFile(name); });
    QFont font = QApplication::font();
    font.setPointSize(8);
    setFont(font);

    spSplit = new QSplitter(Qt::Horizontal, this);
    spSplit->setObjectName("spSplit");
    spSplit->setChildrenCollapsible(false);
    setCentralWidget(spSplit);
    // The panel comes first because createWorkplace() hands m_tree and vtStructure by reference to
    // the pages, the history and the edits.
    createStructurePanel();
    createWorkplace();
    // Under the tree, once the editor area and the runner it looks at exist.
    pnSearch = new TSearchPanel(*vtStructure, *m_tree, *pcEditors, *m_dialogs, *m_work);
    pnStructure->layout()->addWidget(pnSearch);
    pnSearch->followInTabOrder(vtStructure);
    spSplit->addWidget(pnStructure);
    spSplit->addWidget(pnWorkplace);
    // Extra window width goes to the workplace, while the tree keeps its width. As neither side
    // can be collapsed, dragging the splitter stops at the minimum widths, 120 for the tree and
    // 520 for the workplace.
    spSplit->setStretchFactor(0, 0);
    spSplit->setStretchFactor(1, 1);
    connect(spSplit, &QSplitter::splitterMoved, this, [this] { FormResize(); });

    // A save picked in the survey goes through OpenFile like any other, so unsaved changes are
    // asked about there too.
    m_survey = new TFolderSurvey(*this, *m_dialogs, *m_work);
    connect(m_survey, &TFolderSurvey::saveChosen, this, &TfMain::OpenFile);

    pmSave = new TSaveMenu(this);
    connect(pmSave, &TSaveMenu::modeChosen, this, &TfMain::pmiClick);
    createShortcuts();

    PlaceAtStart(*this, *spSplit);
    setMinimumHeight(360);
    Refresh();
}

// The order matters: the child widgets are deleted by the base class only after m_fos is gone, so
// they must have let go of the model before this body ends.
TfMain::~TfMain()
{
    // Neither the tree nor a page may look at the model while it goes away.
    pcEditors->release();
    m_tree->Clear();
    ClearFOSFile(m_fos);
}

TBytesEditor &TfMain::hexBytes()
{
    return tsData->bytes();
}

TGlassButton *TfMain::MakeButton(const QString &caption, const std::function<void()> &onClick,
                                 int image, const QRect &geometry)
{
    TGlassButton *b = CreateGlassButton(pnWorkplace, caption, image, geometry);
    // `onClick` is captured by value, since the caller's function object is a temporary that is
    // gone before the first click. The busy test runs at click time, so a click during work is
    // dropped and not run later.
    connect(b, &QPushButton::clicked, this, [this, onClick] {
        if (!isBusy())
            onClick();
    });
    return b;
}

void TfMain::createStructurePanel()
{
    pnStructure = new QWidget;
    pnStructure->setObjectName("pnStructure");
    pnStructure->setMinimumWidth(120);
    auto *layout = new QVBoxLayout(pnStructure);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_tree = new TStructureModel(this);
    vtStructure = new TStructureView(*m_tree);
    // The key follows the Add button: where the button is hidden, the key does nothing. isHidden()
    // looks at the button's own state, not at whether its parents are on screen.
    connect(vtStructure, &TStructureView::insertReleased, this, [this] {
        if (!isBusy() && !btnAdd->isHidden())
            m_edits->addToSelected();
    });
    connect(vtStructure, &TStructureView::deleteReleased, this, [this] {
        if (!isBusy() && !btnDelete->isHidden())
            m_edits->deleteSelected();
    });
    // The selection model belongs to the model now set on the view. Setting another model on
    // vtStructure would replace it and leave this connection behind.
    connect(vtStructure->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { onTreeSelectionChanged(); });
    layout->addWidget(vtStructure);
}

void TfMain::createWorkplace()
{
    pnWorkplace = new QWidget;
    pnWorkplace->setObjectName("pnWorkplace");
    // This width keeps the buttons apart: Add ends at x = 422, and at 520 the Save button starts
    // at 520 - 60 - 2 = 458.
    pnWorkplace->setMinimumWidth(520);

    imLogo = new QLabel(pnWorkplace);
    imLogo->setObjectName("imLogo");
    imLogo->setPixmap(MakeLogo());
    imLogo->setAlignment(Qt::AlignCenter);

    lbLink = new QLabel(pnWorkplace);
    lbLink->setObjectName("lbLink");
    lbLink->hide();

    pnStatus = new QLabel("File:", pnWorkplace);
    pnStatus->setObjectName("pnStatus");
    pnStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnStatus->setIndent(4);
    pnStatus->hide();

    m_work = new TLongWork(this, pnWorkplace);
    connect(m_work, &TLongWork::busyChanged, this, &TfMain::setBusy);
    connect(m_work, &TLongWork::outOfMemory, this, [this] {
        reportResult(FileResultMessage(TFileOperation::Write, kResultOutOfMemory, 0));
    });
    // From here each step needs the one before: the pages give pcEditors and tsForms to the
    // history, the history goes to the unsaved-work guard and the edits, and the edits go to the
    // save pages.
    createPages();
    m_history = new TSaveHistory(m_fos, *m_tree, *vtStructure, *pcEditors, *tsForms, this);
    connect(pcEditors, &TEditorHost::valueEdited, m_history, &TSaveHistory::recordValue);
    connect(m_history, &TSaveHistory::selectionMoved, this, &TfMain::vtStructureChange);
    m_unsaved = new TUnsavedWork(
        *this, pnWorkplace, *m_history, *m_dialogs,
        [this] {
            // Gives true only when a mode was chosen and pmiClick wrote the file. A cancelled
            // choice yields an empty optional, and pmiClick is then not called.
            const std::optional<TSaveMode> mode = m_dialogs->chooseSaveMode(btnSave);
            return mode && pmiClick(*mode);
        },
        [this] { return isBusy(); });
    // The status line makes room for the mark, or takes its place again.
    connect(m_history, &TSaveHistory::modifiedChanged, this, [this] { FormResize(); });
    m_edits = new TStructureEdits(m_fos, *m_tree, *vtStructure, *pcEditors, *tsForms, *m_history,
                                  *m_dialogs, this);
    connect(m_edits, &TStructureEdits::selectionMoved, this, &TfMain::vtStructureChange);
    m_savePages = new TSavePages(m_fos, *vtStructure, *pcEditors,
                                 *pcEditors->page<TReportPage>(epReport),
                                 *pcEditors->page<TComparePage>(epCompare), *tsForms, *m_edits,
                                 *m_work, this);
    connect(m_savePages, &TSavePages::pageShown, this, [this] {
        setEditorAreaVisible(true);
        UpdateStructureButtons();
    });

    // The type numbers of ACHR and NPC_.
    constexpr uint8_t kTypeACHR = 1;
    // Both constants can be used in the lambdas below without a capture because they are constexpr
    // and passed by value.
    constexpr uint8_t kTypeNPC = 9;
    btnOpen = MakeButton("Open", [this] { btnOpenClick(); }, giOpen, QRect(2, 2, 60, 25));
    btnPlayerACHR = MakeButton("Player ACHR", [this] { SelectFirstForm(kTypeACHR); }, giNone,
                               QRect(2 + 60 + 4, 2, 75, 25));
    // Each button starts 4 pixels after the one before it, so a changed width must be changed in
    // the next button's sum as well: 2 + 60 + 4 = 66 for Player ACHR, 66 + 75 + 4 = 145 here, then
    // 219, 283 and 362.
    btnPlayerNPC = MakeButton("Player NPC", [this] { SelectFirstForm(kTypeNPC); }, giNone,
                              QRect(btnPlayerACHR->x() + 75 + 4, 2, 70, 25));
    btnReport = MakeButton("Report", [this] { m_savePages->showReport(); }, giNone,
                           QRect(btnPlayerNPC->x() + 70 + 4, 2, 60, 25));
    btnReport->setObjectName("btnReport");
    btnDelete = MakeButton("Delete", [this] { btnDeleteClick(); }, giDelete,
                           QRect(btnReport->x() + 60 + 4, 2, 75, 25));
    btnAdd = MakeButton("Add", [this] { m_edits->addToSelected(); }, giAdd,
                        QRect(btnDelete->x() + 75 + 4, 2, 60, 25));
    // Kept at the right edge by the resize rule alone, so that two mechanisms never disagree.
    btnSave = MakeButton("Save", [this] { btnSaveClick(); }, giSave,
                         QRect(pnWorkplace->width() - 60, 2, 60, 25));
    // Open is left out on purpose of this list, as it must be usable before a save is loaded.
    for (QWidget *b : {btnPlayerACHR, btnPlayerNPC, btnReport, btnDelete, btnAdd, btnSave})
        b->hide();
    // Only now: the resize rule places every control made above.
    pnWorkplace->installEventFilter(this);
}

void TfMain::createPages()
{
    pcEditors = new TEditorHost(m_fos, *m_tree, *m_dialogs, *m_work, pnWorkplace);
    tsData = new TDataPage;
    tsForms = new TFormsPage;
    auto *report = new TReportPage;
    auto *compare = new TComparePage;
    // The element type is spelled out because the pages are of different classes, from which no
    // common type would be deduced.
    for (TNodePage *page : std::initializer_list<TNodePage *>{
             new TMainPage, new TScreenPage, tsData, tsForms, new TIntegerPage, new TReadCalcPage,
             new TStringPage, new TFloatPage, new TFlagsPage, new TMiscStatsPage,
             new TGlobalVariablesPage, new TPapyrusPage, report, compare})
        pcEditors->addPage(page);
    connect(pcEditors, &TEditorHost::message, this,
            [this](QMessageBox::Icon icon, const QString &title, const QString &text) {
                m_dialogs->showMessage(vtStructure, icon, title, text);
            });
    connect(pcEditors, &TEditorHost::expandRequested, vtStructure, &QTreeView::expand);
    pcEditors->setFocusFallback(vtStructure);
    connect(tsForms, &TFormsPage::formSelected, this, &TfMain::lvFormsSelectItem);
    connect(tsForms, &TFormsPage::deleteRequested, this, &TfMain::lvFormsDeleteKey);
    // The form index counts from 1 while the tree's children count from 0, so index 5 reveals
    // child 4 of secChangeForms. Zero and negative indexes are ignored, as is a request before the
    // tree is built.
    connect(tsForms, &TFormsPage::formActivated, this, [this](int32_t index) {
        if (!isBusy() && index > 0 && m_tree->isBuilt())
            vtStructure->reveal(TNodePath::of({secChangeForms, index - 1}), true);
    });
    pcEditors->setCurrentIndex(epMain);
    pcEditors->hide();
}

void TfMain::createShortcuts()
{
    const auto add = [this](const QKeySequence &keys, const std::function<void()> &handler) {
        auto *s = new QShortcut(keys, this);
        // The handler is copied into the connection, because the reference `handler` ends when
        // `add` returns.
        connect(s, &QShortcut::activated, this, [this, handler] {
            if (!isBusy())
                handler();
        });
    };
    add(QKeySequence(Qt::Key_F3), [this] { pnSearch->f3Pressed(!pnStructure->isHidden()); });
    add(QKeySequence(Qt::Key_F1), [this] { m_dialogs->showAbout(this); });
    add(QKeySequence::Open, [this] { btnOpenClick(); });
    add(QKeySequence::Save, [this] { btnSaveClick(); });
}

// Needs the controls made in createWorkplace(), which it uses without null checks. With a
// workplace of 600 by 400, the mark sits at x = 530, y = 382, the status line is 530 wide beside
// it or 600 without it, and the editor area runs from y = 29 for 353 pixels.
void TfMain::FormResize()
{
    const int w = pnWorkplace->width();
    const int h = pnWorkplace->height();
    QLabel *modified = m_unsaved->modifiedLabel();
    modified->setGeometry(w - 70, h - kStatusHeight, 70, kStatusHeight);
    // isHidden() also gives the right answer before the window is first shown, when isVisible()
    // would be false for every child.
    const int statusWidth = modified->isHidden() ? w : w - modified->width();
    pnStatus->setGeometry(0, h - kStatusHeight, statusWidth, kStatusHeight);
    // The text is made from the full file name each time, not from the label's own text, so a
    // shortened path grows back when the window widens.
    pnStatus->setText(ElidePath(m_currentFileName, pnStatus->font(), statusWidth - 8));
    btnSave->move(w - btnSave->width() - 2, btnSave->y());
    const QRect editorArea(0, kTopBarBottom + 2, w, pnStatus->y() - kTopBarBottom - 2);
    pcEditors->setGeometry(editorArea);
    // The logo and the editor area share one rectangle, so switching between them needs no new
    // layout.
    imLogo->setGeometry(editorArea);
    // The label must take its text's size first, since the centring below uses its width and
    // height.
    lbLink->adjustSize();
    lbLink->move((w - lbLink->width()) / 2, h - kStatusHeight - lbLink->height() - 4);
}

void TfMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool TfMain::eventFilter(QObject *watched, QEvent *event)
{
    // The workplace can change size while the window does not, so resizeEvent() alone is not
    // enough. The event is passed on, not consumed.
    if (watched == pnWorkplace && event->type() == QEvent::Resize)
        FormResize();
    return QMainWindow::eventFilter(watched, event);
}

void TfMain::closeEvent(QCloseEvent *event)
{
    // The work is asked first: when it forbids closing, the question about unsaved changes is not
    // put at all.
    if (!m_work->mayClose() || !m_unsaved->mayDiscard()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TfMain::contextMenuEvent(QContextMenuEvent *event)
{
    if (isBusy())
        return;
    QMenu menu(this);
    menu.addAction("About...", this, [this] { m_dialogs->showAbout(this); });
    menu.addAction("Survey folder…", m_survey, &TFolderSurvey::chooseFolder)
        ->setObjectName("miSurvey");
    if (HoldsSave(m_fos) && m_tree->isBuilt()) {
        menu.addSeparator();
        m_unsaved->addActions(menu);
        menu.addSeparator();
        menu.addAction("Compare with…", this, &TfMain::CompareWith)->setObjectName("miCompare");
        if (m_savePages->hasComparison())
            menu.addAction("Show comparison", m_savePages, &TSavePages::showComparison)
                ->setObjectName("miShowComparison");
        // The event position is in window coordinates and has to be mapped to the viewport before
        // the tree can find a node. A click outside the tree adds no node actions.
        const QPoint onTree = vtStructure->viewport()->mapFrom(this, event->pos());
        if (vtStructure->viewport()->rect().contains(onTree))
            m_savePages->addNodeActions(menu, vtStructure->indexAt(onTree));
    }
    AddCodePageMenu(menu, [this](TCodePage page) { chooseCodePage(page); });
    menu.exec(event->globalPos());
}

void TfMain::chooseCodePage(TCodePage page)
{
    // The commit stands last because it has an effect: when busy, or when the page is already
    // current, nothing is written. It must also precede SetCodePage(), or text typed under the old
    // page would be encoded in the new one.
    if (isBusy() || page == CurrentCodePage() || !CommitEditedNode())
        return;
    SetCodePage(page);
    StoreCodePage(page);
    // The captions are made when painted; the shown page is filled again from the model.
    if (const QModelIndex node = vtStructure->selectedNode(); node.isValid())
        vtStructureChange(node);
    // The same bytes can give captions of another width in the new page, so the columns are fitted
    // again once; the user can still drag them afterwards.
    vtStructure->header()->resizeSections(QHeaderView::ResizeToContents);
    vtStructure->viewport()->update();
}

} // namespace quillmark
