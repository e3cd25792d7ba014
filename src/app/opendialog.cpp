#include "app/opendialog.h"

#include "app/screenshot.h"
#include "app/uhelper.h"
#include "browser/filenames.h"
#include "browser/nodetext.h"
#include "model/insights/summary.h"
#include "model/save/fosio.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace quillmark {

// What the dialog and its reading thread share. The thread holds it, never the dialog: the
// dialog clears `receiver` under the lock before it goes, and a result is posted only under
// the lock while `receiver` is set, so nothing reaches a dialog that is gone. A posted result
// dies with the dialog's event queue if the dialog goes before it is delivered.
struct TPreviewShared
{
    std::mutex mutex;
    std::condition_variable wake;
    // The name to read next; only the latest matters, older ones are never read.
    std::optional<std::pair<uint64_t, QString>> pending;
    TExOpenDialog *receiver = nullptr;
    bool threadRunning = false;
};

namespace {

constexpr int kLabelGap = 10;
const char *const kSizeKey = "openDialogSize";

// The widest texts the detail list's Size, Type and Date columns show for a save folder, as
// the file system model writes them: sizes and dates in the system locale's form.
QStringList DetailSamples(int column)
{
    const QLocale locale = QLocale::system();
    switch (column) {
    case 1:
        return {locale.formattedDataSize(999'999'999)};
    case 2:
        return {QStringLiteral("Folder"), QStringLiteral("FOS File")};
    case 3:
        return {locale.toString(QDateTime(QDate(2028, 12, 28), QTime(23, 58, 58)),
                                QLocale::ShortFormat)};
    default:
        return {};
    }
}

} // namespace

TPreviewResult ReadPreview(const QString &fileName)
{
    TPreviewResult r;
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return r;
    TFOSFileInfo info;
    if (ReadFOSFileInfo(info, ModelFileName(fileName)) != 0) {
        r.kind = TPreviewResult::Failed;
        return r;
    }
    r.kind = TPreviewResult::Shown;
    const std::optional<QImage> bitmap = ScreenshotToBitmap(
        info.ShotWidth, info.ShotHeight, info.Screenshot.data(), info.Screenshot.size());
    if (bitmap)
        r.picture = *bitmap;
    r.text = AnsiToQString(SummaryText(info));
    return r;
}

TExOpenDialog::TExOpenDialog(QWidget *parent)
    : QFileDialog(parent), m_shared(std::make_shared<TPreviewShared>())
{
    setObjectName("odOpen");
    // The platform's own dialog has no room for the panel.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setNameFilters({"Fallout 4 save game files (*.fos)", "All files (*)"});
    setSizeGripEnabled(true);
    m_shared->receiver = this;

    pnPreview = new QWidget(this);
    pnPreview->setObjectName("pnPreview");
    pnPreview->setFixedHeight(kPreviewHeight);
    imPreview = new TImageView(pnPreview);
    imPreview->setObjectName("imPreview");
    imPreview->setStretch(true);
    imPreview->setGeometry(0, 0, 0, kPreviewHeight);
    lbPreview = new QLabel(pnPreview);
    lbPreview->setObjectName("lbPreview");
    lbPreview->setAttribute(Qt::WA_TranslucentBackground);
    lbPreview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font = SummaryFont();
    font.setPointSize(10);
    lbPreview->setFont(font);
    // As wide as the screen: a long location is cut by the dialog's edge, not wrapped.
    const int screenWidth = screen() ? screen()->geometry().width() : 1920;
    lbPreview->setGeometry(kLabelGap, 0, screenWidth, kPreviewHeight);

    // The widget dialog lays its content out in a grid; the panel takes a row of its own
    // below everything, across every column, and grows with the dialog's width.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(pnPreview, grid->rowCount(), 0, 1, grid->columnCount());
    else if (layout())
        layout()->addWidget(pnPreview);

    // Back at the size the user left it at; the preview's strip is part of that size.
    if (const QSize remembered = QSettings().value(kSizeKey).toSize(); remembered.isValid()) {
        resize(remembered);
        m_grown = true;
    }
    // Texts of a folder just read may be wider than the samples the columns started from.
    if (auto *model = findChild<QFileSystemModel *>())
        connect(model, &QFileSystemModel::directoryLoaded, this,
                [this] { FitDetailColumns(*this); });

    connect(this, &QFileDialog::currentChanged, this, &TExOpenDialog::previewFile);
    // Typing a file's name highlights it without making it the current item.
    if (auto *view = findChild<QAbstractItemView *>("listView"); view && view->selectionModel())
        connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            const QStringList files = selectedFiles();
            if (files.size() == 1)
                previewFile(files.front());
        });
}

TExOpenDialog::~TExOpenDialog()
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->receiver = nullptr;
    m_shared->pending.reset();
    m_shared->wake.notify_all();
}

void TExOpenDialog::previewFile(const QString &fileName)
{
    if (m_requested != 0 && fileName == m_requestedName)
        return;
    m_requestedName = fileName;
    const uint64_t request = ++m_requested;
    const std::lock_guard lock(m_shared->mutex);
    m_shared->pending.emplace(request, fileName);
    if (m_shared->threadRunning) {
        m_shared->wake.notify_all();
        return;
    }
    m_shared->threadRunning = true;
    // Detached: it holds the shared state, never the dialog, and ends once the dialog is gone
    // and the read under way (which may hang on a dead network share) returns.
    std::thread([shared = m_shared] {
        std::unique_lock lock(shared->mutex);
        for (;;) {
            shared->wake.wait(lock, [&] { return !shared->receiver || shared->pending; });
            if (!shared->receiver)
                return;
            const uint64_t id = shared->pending->first;
            const QString name = shared->pending->second;
            shared->pending.reset();
            lock.unlock();
            TPreviewResult result = ReadPreview(name);
            lock.lock();
            // Gone, or already outdated: a newer name is waiting.
            if (!shared->receiver)
                return;
            if (shared->pending)
                continue;
            TExOpenDialog *dialog = shared->receiver;
            QMetaObject::invokeMethod(
                dialog,
                [dialog, id, name, result = std::move(result)] {
                    dialog->applyPreview(id, name, result);
                },
                Qt::QueuedConnection);
        }
    }).detach();
}

bool TExOpenDialog::waitForPreview(int timeoutMs)
{
    if (m_shown == m_requested)
        return true;
    QEventLoop loop;
    connect(this, &TExOpenDialog::previewShown, &loop, [&] {
        if (m_shown == m_requested)
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return m_shown == m_requested;
}

void TExOpenDialog::showEvent(QShowEvent *event)
{
    QFileDialog::showEvent(event);
    FitDetailColumns(*this);
    // The panel took its height from the file list; the dialog grows by as much, once, so
    // that the list keeps the room it would have had. It grows as wide as the detail list's
    // columns need as well. Its top-left corner stays. A size the user chose is kept.
    if (!m_grown) {
        m_grown = true;
        int wider = 0;
        if (auto *view = findChild<QTreeView *>("treeView"))
            wider = std::max(0, view->header()->length() - view->viewport()->width());
        resize(width() + wider, height() + kPreviewHeight);
    }
    m_requestedName.clear();
    clearPreview();
}

void TExOpenDialog::done(int result)
{
    QSettings().setValue(kSizeKey, size());
    QFileDialog::done(result);
}

int FitDetailColumns(QFileDialog &dialog)
{
    auto *view = dialog.findChild<QTreeView *>("treeView");
    if (!view)
        return 0;
    QHeaderView *header = view->header();
    const QFontMetrics metrics(view->font());
    // The margins a cell keeps around its text, as the view's own hint for a column has them.
    const int padding = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 8;
    for (int column = 1; column < header->count(); ++column) {
        int need = static_cast<const QAbstractItemView *>(view)->sizeHintForColumn(column);
        for (const QString &sample : DetailSamples(column))
            need = std::max(need, metrics.horizontalAdvance(sample) + padding);
        if (header->sectionSize(column) < need)
            header->resizeSection(column, need);
    }
    return std::max(0, header->length() - view->viewport()->width());
}

void ShowDetailsWhole(QFileDialog &dialog)
{
    if (auto *model = dialog.findChild<QFileSystemModel *>())
        QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog,
                         [&dialog] { FitDetailColumns(dialog); });
    if (const int wider = FitDetailColumns(dialog); wider > 0)
        dialog.resize(dialog.width() + wider, dialog.height());
}

void TExOpenDialog::clearPreview()
{
    imPreview->setPicture(QImage());
    lbPreview->clear();
}

void TExOpenDialog::applyPreview(uint64_t request, const QString &fileName,
                                 const TPreviewResult &result)
{
    if (request != m_requested)
        return;
    m_shown = request;
    switch (result.kind) {
    case TPreviewResult::Clear:
        clearPreview();
        break;
    case TPreviewResult::Failed:
        imPreview->setPicture(QImage());
        lbPreview->move(kLabelGap, 0);
        lbPreview->setText("Can't read file or file isn't Fallout 4 FOS file");
        break;
    case TPreviewResult::Shown: {
        const QImage &p = result.picture;
        // Stretched to a box as high as the panel and as wide as keeps the picture's shape.
        const int w =
            p.height() > 0 ? int(std::lround(double(kPreviewHeight) / p.height() * p.width())) : 0;
        imPreview->setPicture(p);
        imPreview->resize(w, kPreviewHeight);
        lbPreview->move(w + kLabelGap, 0);
        lbPreview->setText(result.text);
        break;
    }
    }
    emit previewShown(fileName);
}

} // namespace quillmark
