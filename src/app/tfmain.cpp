#include "app/tfmain.h"

#include "controls/styled/anchors.h"
#include "app/appimages.h"
#include "controls/hexheadergrid.h"
#include "app/hexport.h"
#include "browser/selectionrules.h"
#include "browser/structuremodel.h"
#include "controls/styled/tglassbutton.h"
#include "controls/thexeditor.h"
#include "model/vocabulary.h"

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
#include <QStackedWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quillmark {

namespace {

constexpr int kTopBarBottom = 27; // the Open button's bottom edge
constexpr int kStatusHeight = 18;

const char *const kPageNames[kEditorPageCount] = {
    "tsMain",     "tsScreen", "tsData",  "tsForms", "tsInteger", "tsReadCalc",
    "tsString",   "tsFloat",  "tsFlags", "tsGD01",  "tsGD04",
};
const char *const kPageCaptions[kEditorPageCount] = {
    "Main",     "Screen", "Data",  "Forms", "Integer", "ReadCalc",
    "String",   "Float",  "Flags", "GD01",  "GD04",
};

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

TfMain::TfMain(QWidget *parent)
    : QMainWindow(parent), m_taskbar(CreateTaskbarProgress(this)), m_images(MakeImageList())
{
    setObjectName("fMain");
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
    // The tree must not look at the model while it goes away.
    m_tree->Clear();
    ClearFOSFile(m_fos);
}

TBytesEditor &TfMain::hexBytes()
{
    return *m_hex;
}

TGlassButton *TfMain::MakeButton(const QString &caption, bool enabled, void (TfMain::*onClick)(),
                                 int imageIndex, QWidget *parent, Qt::Edges anchors, int width,
                                 int height, int top, int left)
{
    auto *b = new TGlassButton(parent);
    b->setObjectName(caption);
    b->setText(caption);
    b->setEnabled(enabled);
    if (imageIndex >= 0 && size_t(imageIndex) < m_images.size())
        b->setIcon(m_images[size_t(imageIndex)]);
    b->setPressedColor(QColor(0xC0, 0xC0, 0xC0));
    b->setFocusedColor(QColor(0xA6, 0xCA, 0xF0));
    b->setHoverColor(QColor(0x00, 0x00, 0xFF));
    b->setGeometry(left, top, width, height);
    if (onClick)
        connect(b, &QPushButton::clicked, this, [this, onClick] { (this->*onClick)(); });
    SetAnchors(b, anchors);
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
    vtStructure->installEventFilter(this);
    connect(vtStructure->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { onTreeSelectionChanged(); });
    layout->addWidget(vtStructure);

    pnSearch = new QWidget;
    pnSearch->setObjectName("pnSearch");
    pnSearch->setFixedHeight(42);
    edSearch = new QLineEdit(pnSearch);
    edSearch->setObjectName("edSearch");
    edSearch->setGeometry(4, 13, 160, 21);
    btnSearch = MakeButton("Search", false, nullptr, 7, pnSearch, Qt::LeftEdge | Qt::TopEdge, 75,
                           25, edSearch->y() - 4, edSearch->x() + edSearch->width() + 4);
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

    btnOpen = MakeButton("Open", true, &TfMain::btnOpenClick, 0, pnWorkplace,
                         Qt::LeftEdge | Qt::TopEdge, 60, 25, 2, 2);
    btnPlayerACHR = MakeButton("Player ACHR", true, nullptr, -1, pnWorkplace,
                               Qt::LeftEdge | Qt::TopEdge, 75, 25, 2, 2 + 60 + 4);
    btnPlayerNPC = MakeButton("Player NPC", true, nullptr, -1, pnWorkplace,
                              Qt::LeftEdge | Qt::TopEdge, 70, 25, 2, btnPlayerACHR->x() + 75 + 4);
    btnDelete = MakeButton("Delete", true, &TfMain::DeleteFromStructure, 11, pnWorkplace,
                           Qt::LeftEdge | Qt::TopEdge, 75, 25, 2, btnPlayerNPC->x() + 70 + 4);
    btnAdd = MakeButton("Add", true, &TfMain::AddToStructure, 13, pnWorkplace,
                        Qt::LeftEdge | Qt::TopEdge, 60, 25, 2, btnDelete->x() + 75 + 4);
    // Kept at the right edge by the resize rule alone, so that two mechanisms never disagree.
    btnSave = MakeButton("Save", true, &TfMain::btnSaveClick, 1, pnWorkplace,
                         Qt::LeftEdge | Qt::TopEdge, 60, 25, 2, pnWorkplace->width() - 60);
    for (QWidget *b : {btnPlayerACHR, btnPlayerNPC, btnDelete, btnAdd, btnSave})
        b->hide();
    // Only now: the resize rule places every control made above.
    pnWorkplace->installEventFilter(this);
}

void TfMain::createPages()
{
    pcEditors = new QStackedWidget(pnWorkplace);
    pcEditors->setObjectName("pcEditors");
    for (int i = 0; i < kEditorPageCount; ++i) {
        QWidget *page = i == epData ? createDataPage() : new QWidget;
        page->setObjectName(kPageNames[i]);
        page->setWindowTitle(kPageCaptions[i]);
        pcEditors->addWidget(page);
        m_pages.push_back(page);
    }

    // One edit box across the top of its page, stretching with it. The right margin is the
    // one the box has at the window's initial size (page 762 wide, box 16 + 720).
    const auto lineEditPage = [](QWidget *page, const char *name) {
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(16, 16, 26, 0);
        auto *edit = new QLineEdit;
        edit->setObjectName(name);
        layout->addWidget(edit);
        layout->addStretch(1);
        return edit;
    };
    edWString = lineEditPage(m_pages[epString], "edWString");
    edWString->setMaxLength(65535);
    edFloat = lineEditPage(m_pages[epFloat], "edFloat");

    auto *flagsLayout = new QVBoxLayout(m_pages[epFlags]);
    flagsLayout->setContentsMargins(0, 0, 0, 0);
    tvFlags = new QTreeWidget;
    tvFlags->setObjectName("tvFlags");
    tvFlags->setHeaderHidden(true);
    tvFlags->setRootIsDecorated(false);
    tvFlags->setIndentation(19);
    tvFlags->setFrameShape(QFrame::NoFrame);
    QPalette pal = tvFlags->palette();
    pal.setColor(QPalette::Base, QColor(0xF0, 0xF0, 0xF0));
    tvFlags->setPalette(pal);
    flagsLayout->addWidget(tvFlags);

    pcEditors->setCurrentIndex(epMain);
    pcEditors->hide();
}

QWidget *TfMain::createDataPage()
{
    tsData = new QWidget;
    auto *layout = new QVBoxLayout(tsData);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    sgHeader = new HexHeaderGrid;
    sgHeader->setObjectName("sgHeader");
    sgHeader->setColumns(HexHeaderGrid::defaultColumns());
    layout->addWidget(sgHeader);

    m_hexEditor = new THexEditor;
    m_hexEditor->setObjectName("heData");
    m_hex = std::make_unique<THexPort>(m_hexEditor);
    layout->addWidget(m_hexEditor, 1);

    pnData = new QWidget;
    pnData->setObjectName("pnData");
    pnData->setFixedHeight(29);
    btnExport = MakeButton("Export", true, nullptr, 4, pnData, Qt::LeftEdge | Qt::TopEdge, 75, 25,
                           2, 2);
    btnImport = MakeButton("Import", true, nullptr, 5, pnData, Qt::LeftEdge | Qt::TopEdge, 75, 25,
                           2, 83);
    btnZero = MakeButton("Fill zeros", true, nullptr, -1, pnData, Qt::LeftEdge | Qt::TopEdge, 75,
                         25, 2, 164);
    layout->addWidget(pnData);
    return tsData;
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
    };
    const Item items[] = {
        {&pmiNormal, "pmiNormal", "&Normal", 1},
        {&pmiUncompress, "pmiUncompress", "&Uncompressed", 3},
        {&pmiCompress, "pmiCompress", "Max &compress", 2},
    };
    int tag = 0;
    for (const Item &item : items) {
        QAction *a = pmSave->addAction(m_images[size_t(item.image)], item.caption);
        a->setObjectName(item.name);
        a->setData(tag++);
        connect(a, &QAction::triggered, this, [this, a] { pmiClick(a->data().toInt()); });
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
        btnSearch->click();
        return;
    }
    pnSearch->setVisible(pnSearch->isHidden() && !pnStructure->isHidden());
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
    menu.exec(event->globalPos());
}

void TfMain::showAbout()
{
    QMessageBox box(this);
    box.setWindowTitle("About");
    box.setIconPixmap(windowIcon().pixmap(64, 64));
    box.setText("<b>" + windowTitle().toHtmlEscaped() + "</b>");
    box.setInformativeText(AboutText());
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
    QMetaObject::invokeMethod(this, [this, name] { OpenFile(name); }, Qt::QueuedConnection);
}

void TfMain::AddToStructure() {}

void TfMain::DeleteFromStructure() {}

} // namespace quillmark
