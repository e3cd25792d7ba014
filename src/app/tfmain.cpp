#include "app/tfmain.h"

#include "app/appimages.h"
#include "app/codepagemenu.h"
#include "app/mainpage.h"
#include "app/screenpage.h"
#include "browser/datapage.h"
#include "browser/editorhost.h"
#include "browser/flagspage.h"
#include "browser/floatpage.h"
#include "browser/integerpage.h"
#include "browser/readcalcpage.h"
#include "browser/stringpage.h"
#include "browser/structuremodel.h"
#include "browser/treecolumnfit.h"
#include "controls/styled/glassimages.h"
#include "controls/styled/tglassbutton.h"
#include "edits/comparepage.h"
#include "edits/formspage.h"
#include "edits/globaldatapages.h"
#include "edits/reportpage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QShortcut>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace quillmark {

namespace {

constexpr int kTopBarBottom = 27; // the Open button's bottom edge
constexpr int kStatusHeight = 18;

bool IsSaveFileName(const QString &name)
{
    return QFileInfo(name).suffix().compare("fos", Qt::CaseInsensitive) == 0;
}

// The one local .fos file a drag carries, or an empty string.
QString DroppedSave(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1)
        return {};
    const QUrl url = mime->urls().front();
    if (!url.isLocalFile() || !IsSaveFileName(url.toLocalFile()))
        return {};
    return url.toLocalFile();
}

} // namespace

TfMain::TfMain(QWidget *parent) : QMainWindow(parent), m_taskbar(CreateTaskbarProgress(this))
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
    setAcceptDrops(true);
    QFont font = QApplication::font();
    font.setPointSize(8);
    setFont(font);

    spSplit = new QSplitter(Qt::Horizontal, this);
    spSplit->setObjectName("spSplit");
    spSplit->setChildrenCollapsible(false);
    setCentralWidget(spSplit);
    createStructurePanel();
    createWorkplace();
    spSplit->addWidget(pnStructure);
    spSplit->addWidget(pnWorkplace);
    spSplit->setStretchFactor(0, 0);
    spSplit->setStretchFactor(1, 1);
    spSplit->setSizes({250, 765});
    connect(spSplit, &QSplitter::splitterMoved, this, [this] { FormResize(); });

    createSaveMenu();
    createShortcuts();

    resize(1015, 590);
    setMinimumHeight(360);
    move(0, 0);
    Refresh();
}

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

const std::optional<TNodePath> &TfMain::editedNode() const
{
    return pcEditors->editedNode();
}

TGlassButton *TfMain::MakeButton(const QString &caption, void (TfMain::*onClick)(), int image,
                                 QWidget *parent, const QRect &geometry, Qt::Edges anchors)
{
    TGlassButton *b = CreateGlassButton(parent, caption, image, geometry, anchors);
    if (onClick)
        connect(b, &QPushButton::clicked, this, [this, onClick] { (this->*onClick)(); });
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
    vtStructure = new QTreeView;
    vtStructure->setObjectName("vtStructure");
    vtStructure->setModel(m_tree);
    vtStructure->setHeaderHidden(true);
    vtStructure->setUniformRowHeights(true);
    vtStructure->setSelectionMode(QAbstractItemView::SingleSelection);
    vtStructure->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vtStructure->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    vtStructure->header()->setStretchLastSection(false);
    QPalette pal = vtStructure->palette();
    pal.setColor(QPalette::Base, QColor(0xF7, 0xF7, 0xF7));
    // The selected node stays marked while an editor has the focus.
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    vtStructure->setPalette(pal);
    new TTreeColumnFit(vtStructure);
    vtStructure->installEventFilter(this);
    connect(vtStructure->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { onTreeSelectionChanged(); });
    layout->addWidget(vtStructure);

    pnSearch = new QWidget;
    pnSearch->setObjectName("pnSearch");
    pnSearch->setFixedHeight(42);
    QPalette searchPal = pnSearch->palette();
    searchPal.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    pnSearch->setPalette(searchPal);
    pnSearch->setAutoFillBackground(true);
    lbSearch = new QLabel("&Search:", pnSearch);
    lbSearch->setObjectName("lbSearch");
    lbSearch->move(4, 3);
    lbSearch->adjustSize();
    stNotFound = new QLabel("Not found", pnSearch);
    stNotFound->setObjectName("stNotFound");
    // As wide as its caption needs in the font it has, and clear of the label before it.
    stNotFound->move(std::max(47, lbSearch->geometry().right() + 4), 3);
    stNotFound->adjustSize();
    QPalette notFoundPal = stNotFound->palette();
    notFoundPal.setColor(QPalette::WindowText, Qt::red);
    stNotFound->setPalette(notFoundPal);
    stNotFound->hide();
    edSearch = new QLineEdit(pnSearch);
    edSearch->setObjectName("edSearch");
    edSearch->setGeometry(4, 19, 106, 19);
    lbSearch->setBuddy(edSearch);
    btnSearch = MakeButton("Search", &TfMain::btnSearchClick, giSearch, pnSearch,
                           QRect(edSearch->x() + edSearch->width() + 4, edSearch->y() - 4, 75, 25));
    btnSearch->setEnabled(false);
    connect(edSearch, &QLineEdit::textChanged, this, [this] { edSearchChange(); });
    connect(edSearch, &QLineEdit::returnPressed, this, [this] {
        if (!m_busy && !edSearch->text().trimmed().isEmpty())
            btnSearchClick();
    });
    QWidget::setTabOrder(edSearch, btnSearch);
    pnSearch->hide();
    layout->addWidget(pnSearch);
}

void TfMain::createWorkplace()
{
    pnWorkplace = new QWidget;
    pnWorkplace->setObjectName("pnWorkplace");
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

    createPages();

    btnOpen = MakeButton("Open", &TfMain::btnOpenClick, giOpen, pnWorkplace, QRect(2, 2, 60, 25));
    btnPlayerACHR = MakeButton("Player ACHR", &TfMain::btnFirstACHRClick, giNone, pnWorkplace,
                               QRect(2 + 60 + 4, 2, 75, 25));
    btnPlayerNPC = MakeButton("Player NPC", &TfMain::btnFirstNPCClick, giNone, pnWorkplace,
                              QRect(btnPlayerACHR->x() + 75 + 4, 2, 70, 25));
    btnReport = MakeButton("Report", &TfMain::btnReportClick, giNone, pnWorkplace,
                           QRect(btnPlayerNPC->x() + 70 + 4, 2, 60, 25));
    btnReport->setObjectName("btnReport");
    btnDelete = MakeButton("Delete", &TfMain::btnDeleteClick, giDelete, pnWorkplace,
                           QRect(btnReport->x() + 60 + 4, 2, 75, 25));
    btnAdd = MakeButton("Add", &TfMain::AddToStructure, giAdd, pnWorkplace,
                        QRect(btnDelete->x() + 75 + 4, 2, 60, 25));
    // Kept at the right edge by the resize rule alone, so that two mechanisms never disagree.
    btnSave = MakeButton("Save", &TfMain::btnSaveClick, giSave, pnWorkplace,
                         QRect(pnWorkplace->width() - 60, 2, 60, 25));
    for (QWidget *b : {btnPlayerACHR, btnPlayerNPC, btnReport, btnDelete, btnAdd, btnSave})
        b->hide();
    // Only now: the resize rule places every control made above.
    pnWorkplace->installEventFilter(this);
}

void TfMain::createPages()
{
    pcEditors = new TEditorHost(m_fos, *m_tree, pnWorkplace);
    tsData = new TDataPage;
    tsForms = new TFormsPage;
    tsReport = new TReportPage;
    tsCompare = new TComparePage;
    for (TNodePage *page : std::initializer_list<TNodePage *>{
             new TMainPage, new TScreenPage, tsData, tsForms, new TIntegerPage, new TReadCalcPage,
             new TStringPage, new TFloatPage, new TFlagsPage, new TMiscStatsPage,
             new TGlobalVariablesPage, tsReport, tsCompare})
        pcEditors->addPage(page);
    connect(pcEditors, &TEditorHost::message, this,
            [this](QMessageBox::Icon icon, const QString &title, const QString &text) {
                showMessage(vtStructure, icon, title, text);
            });
    connect(pcEditors, &TEditorHost::expandRequested, vtStructure, &QTreeView::expand);
    pcEditors->setFocusFallback(vtStructure);
    connect(tsForms, &TFormsPage::formSelected, this, &TfMain::lvFormsSelectItem);
    connect(tsForms, &TFormsPage::deleteRequested, this, &TfMain::lvFormsDeleteKey);
    connect(tsForms, &TFormsPage::formActivated, this, &TfMain::lvFormsDblClick);
    // Direct: the export waits on the stack until the work is done.
    connect(tsForms, &TFormsPage::runWithProgress, this, &TfMain::RunWithProgress,
            Qt::DirectConnection);
    connect(tsReport, &TReportPage::formsFilterRequested, this, &TfMain::showFormsFiltered);
    connect(tsReport, &TReportPage::pluginStripRequested, this, &TfMain::StripPluginForms);
    connect(tsCompare, &TComparePage::nodeRequested, this,
            [this](const TNodePath &path, int valueRow) {
                if (m_busy || !m_tree->isBuilt())
                    return;
                revealNode(path);
                auto *list = qobject_cast<TGlobalDataPage *>(pcEditors->currentWidget());
                if (list && valueRow >= 0 && !pcEditors->isHidden())
                    list->selectPayloadRow(valueRow);
            });
    pcEditors->setCurrentIndex(epMain);
    pcEditors->hide();
}

void TfMain::createSaveMenu()
{
    pmSave = new QMenu(this);
    pmSave->setObjectName("pmSave");
    struct Item
    {
        QAction **action;
        const char *name;
        const char *caption;
        int image;
        TSaveMode mode;
    };
    const Item items[] = {
        {&pmiNormal, "pmiNormal", "&Normal", giSave, TSaveMode::Normal},
        {&pmiUncompress, "pmiUncompress", "&Uncompressed", giUncompress, TSaveMode::Uncompressed},
        {&pmiCompress, "pmiCompress", "Max &compress", giCompress, TSaveMode::MaxCompress},
    };
    for (const Item &item : items) {
        QAction *a = pmSave->addAction(GlassImage(item.image), item.caption);
        a->setObjectName(item.name);
        connect(a, &QAction::triggered, this, [this, mode = item.mode] { pmiClick(mode); });
        *item.action = a;
    }
}

void TfMain::createShortcuts()
{
    const auto add = [this](const QKeySequence &keys, void (TfMain::*handler)()) {
        auto *s = new QShortcut(keys, this);
        connect(s, &QShortcut::activated, this, [this, handler] {
            if (!m_busy)
                (this->*handler)();
        });
    };
    add(QKeySequence(Qt::Key_F3), &TfMain::F3Pressed);
    add(QKeySequence(Qt::Key_F1), &TfMain::showAbout);
    add(QKeySequence::Open, &TfMain::btnOpenClick);
    add(QKeySequence::Save, &TfMain::btnSaveClick);
}

void TfMain::F3Pressed()
{
    if (!edSearch->text().trimmed().isEmpty()) {
        btnSearchClick();
        return;
    }
    pnSearch->setVisible(pnSearch->isHidden() && !pnStructure->isHidden());
}

void TfMain::edSearchChange()
{
    btnSearch->setEnabled(!edSearch->text().trimmed().isEmpty());
    stNotFound->hide();
}

void TfMain::btnSearchClick()
{
    if (m_busy || edSearch->text().trimmed().isEmpty())
        return;
    const QModelIndexList selected = vtStructure->selectionModel()->selectedIndexes();
    std::optional<TNodePath> start;
    if (!selected.isEmpty())
        start = m_tree->pathOf(selected.front());
    SearchTree(start, edSearch->text());
}

bool TfMain::SearchTree(const std::optional<TNodePath> &start, const QString &text)
{
    // Written back once, before the walk: an edit that cannot be written is reported once and
    // keeps the search from running until it is corrected; a hit does not write it again.
    if (!CommitEditedNode())
        return false;
    const TWaitCursor wait;
    // Blanks at either end are part of what is looked for.
    const std::string pattern = ("*" + text + "*").toUpper().toUtf8().toStdString();
    stNotFound->hide();
    const std::optional<TNodePath> found = m_tree->FindNode(start, pattern);
    if (found) {
        pcEditors->forgetEditedNode();
        revealNode(*found);
        return true;
    }
    stNotFound->show();
    playErrorSound();
    return false;
}

void TfMain::revealNode(const TNodePath &path)
{
    // Node objects only along the path, however large the branches around it.
    const QModelIndex node = m_tree->indexOf(path);
    if (!node.isValid())
        return;
    for (QModelIndex up = m_tree->parent(node); up.isValid(); up = m_tree->parent(up))
        vtStructure->expand(up);
    // Selecting again after clearing commits the old node's edit and opens the new node's
    // editor, also when the match is the node that was selected.
    vtStructure->selectionModel()->clearSelection();
    vtStructure->selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
    RevealInTree(vtStructure, node);
}

void TfMain::playErrorSound()
{
    QApplication::beep();
}

void TfMain::FormResize()
{
    const int w = pnWorkplace->width();
    const int h = pnWorkplace->height();
    pnStatus->setGeometry(0, h - kStatusHeight, w, kStatusHeight);
    pnStatus->setText(ElidePath(m_currentFileName, pnStatus->font(), w - 8));
    btnSave->move(w - btnSave->width() - 2, btnSave->y());
    const QRect editorArea(0, kTopBarBottom + 2, w, pnStatus->y() - kTopBarBottom - 2);
    pcEditors->setGeometry(editorArea);
    imLogo->setGeometry(editorArea);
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
    if (watched == pnWorkplace && event->type() == QEvent::Resize) {
        FormResize();
    } else if (watched == vtStructure) {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
            // The caption alone; the view's own copy would add the value text.
            treeKeyUp(static_cast<QKeyEvent *>(event));
            return true;
        }
        if (event->type() == QEvent::KeyRelease)
            treeKeyUp(static_cast<QKeyEvent *>(event));
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfMain::closeEvent(QCloseEvent *event)
{
    if (m_busy) {
        // The loader or writer is still on the stack below us: stop it and close after.
        m_userBreak = true;
        m_closeRequested = true;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TfMain::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_busy)
        return;
    QMenu menu(this);
    menu.addAction("About...", this, &TfMain::showAbout);
    if (HoldsSave(m_fos) && m_tree->isBuilt()) {
        menu.addSeparator();
        menu.addAction("Compare with…", this, &TfMain::CompareWith)->setObjectName("miCompare");
        if (tsCompare->hasComparison())
            menu.addAction("Show comparison", this, &TfMain::showComparison)
                ->setObjectName("miShowComparison");
    }
    AddCodePageMenu(menu, [this](TCodePage page) { chooseCodePage(page); });
    menu.exec(event->globalPos());
}

void TfMain::chooseCodePage(TCodePage page)
{
    if (m_busy || page == CurrentCodePage() || !CommitEditedNode())
        return;
    SetCodePage(page);
    StoreCodePage(page);
    // The captions are made when painted; the shown page is filled again from the model.
    if (const QModelIndex node = selectedNode(); node.isValid())
        vtStructureChange(node);
    vtStructure->header()->resizeSections(QHeaderView::ResizeToContents);
    vtStructure->viewport()->update();
}

void TfMain::showAbout()
{
    QMessageBox box(this);
    box.setWindowTitle("About");
    box.setIconPixmap(windowIcon().pixmap(64, 64));
    box.setText("<b>" + windowTitle().toHtmlEscaped() + "</b>");
    // The box wraps its informative text to the width of the caption above it; the version
    // line is kept whole, its double blank included.
    box.setInformativeText("<p style=\"white-space:pre\">" + AboutText().toHtmlEscaped() + "</p>");
    box.exec();
}

void TfMain::showMessage(QWidget *owner, QMessageBox::Icon icon, const QString &title,
                         const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, owner ? owner : this);
    box.exec();
}

void TfMain::dragEnterEvent(QDragEnterEvent *event)
{
    if (!m_busy && !DroppedSave(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TfMain::dropEvent(QDropEvent *event)
{
    const QString name = DroppedSave(event->mimeData());
    if (m_busy || name.isEmpty())
        return;
    event->acceptProposedAction();
    // Not from inside the drop: the load runs its own event handling for the progress bar.
    QMetaObject::invokeMethod(
        this, [this, name] { OpenFile(name); }, Qt::QueuedConnection);
}

} // namespace quillmark
