#include "edits/formspage.h"

#include "controls/styled/glassimages.h"
#include "controls/styled/tglassbutton.h"
#include "edits/listviews.h"
#include "model/csvfile.h"
#include "model/formviews.h"
#include "model/refid.h"
#include "model/vocabulary.h"
#include "model/workpool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaMethod>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillmark {

namespace {

constexpr int kPanelHeight = 29;

struct TColumn
{
    const char *caption;
    int width; // the last column fills the rest
};

constexpr TColumn kColumns[TFormsModel::kColumnCount] = {
    {"Index", 75},      {"Form ID", 90}, {"Change flags", 110}, {"Change flags", 110}, {"Type", 75},
    {"Type name", 100}, {"Version", 85}, {"Length", 75},        {"Uncompressed", 100},
};

} // namespace

int TFormsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TFormsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TFormsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size()))
        return {};
    const TFormView &row = m_rows[static_cast<size_t>(index.row())];
    if (role == Qt::UserRole)
        return row.Index;
    if (role != Qt::DisplayRole)
        return {};
    return QString::fromLatin1(FormViewTexts(row)[static_cast<size_t>(index.column())]);
}

QVariant TFormsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumnCount)
        return {};
    return QString::fromLatin1(kColumns[section].caption);
}

void TFormsModel::setRows(std::vector<TFormView> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void TFormsModel::sort(int column, bool ascending)
{
    // The rows move under fixed positions, as in a list that asks for its rows by position:
    // what was selected stays selected where it was, and no persistent index is followed.
    emit layoutAboutToBeChanged();
    SortFormViews(m_rows, 0, static_cast<int>(m_rows.size()) - 1, column, ascending);
    emit layoutChanged();
}

TFormsPage::TFormsPage(QWidget *parent) : TNodePage(epForms, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    edFormsFilter = new QLineEdit;
    edFormsFilter->setObjectName("edFormsFilter");
    edFormsFilter->setPlaceholderText("Filter: type, form ID or plugin");
    edFormsFilter->setClearButtonEnabled(true);
    connect(edFormsFilter, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString folded = text.toCaseFolded();
        if (folded == m_filter)
            return;
        if (m_filter.isEmpty())
            m_all = m_model->rows();
        m_filter = folded;
        applyFilter();
    });
    auto *filterBox = new QWidget;
    auto *filterLayout = new QVBoxLayout(filterBox);
    filterLayout->setContentsMargins(2, 2, 2, 2);
    filterLayout->addWidget(edFormsFilter);
    layout->addWidget(filterBox);

    m_model = new TFormsModel(this);
    lvForms = new QTableView;
    lvForms->setObjectName("lvForms");
    lvForms->setModel(m_model);
    SetUpList(lvForms, QAbstractItemView::ExtendedSelection);
    QPalette pal = lvForms->palette();
    pal.setColor(QPalette::Base, QColor(0xF0, 0xF0, 0xF0));
    lvForms->setPalette(pal);
    QHeaderView *header = lvForms->horizontalHeader();
    header->setSectionsClickable(true);
    for (int c = 0; c < TFormsModel::kColumnCount; ++c) {
        header->setSectionResizeMode(c, QHeaderView::Interactive);
        header->resizeSection(c, kColumns[c].width);
    }
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int column) { lvFormsColumnClick(column); });
    updateSortArrow();

    connect(lvForms->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected) {
                if (!selected.isEmpty())
                    emit formSelected();
            });
    connect(lvForms, &QAbstractItemView::doubleClicked, this, [this] {
        const std::vector<int32_t> selected = selectedIndexes();
        if (!selected.empty() && selected.front() != 0)
            emit formActivated(selected.front());
    });
    lvForms->installEventFilter(this);
    layout->addWidget(lvForms, 1);

    pnForms = new QWidget;
    pnForms->setObjectName("pnForms");
    pnForms->setFixedHeight(kPanelHeight);
    btnForms = CreateGlassButton(pnForms, "Export list", giExport, QRect(2, 2, 100, 25));
    btnFormsData = CreateGlassButton(pnForms, "Export data", giExportData, QRect(110, 2, 100, 25));
    connect(btnForms, &QPushButton::clicked, this, [this] { btnFormsClick(); });
    connect(btnFormsData, &QPushButton::clicked, this, [this] { btnFormsDataClick(); });
    layout->addWidget(pnForms);
}

bool TFormsPage::showNode(TFOSFile &f, const TNodePath &path, const TMyRec &rec)
{
    (void)path;
    (void)rec;
    m_file = &f;
    if (!HoldsSave(f)) {
        clearRows();
        return true;
    }
    std::vector<TFormView> rows = MakeFormViews(f);
    SortFormViews(rows, 0, static_cast<int>(rows.size()) - 1, m_sortColumn, m_ascending);
    m_filterTexts.clear();
    if (m_filter.isEmpty()) {
        m_model->setRows(std::move(rows));
    } else {
        m_all = std::move(rows);
        applyFilter();
    }
    updateSortArrow();
    return true;
}

void TFormsPage::release()
{
    m_file = nullptr;
    clearRows();
    // Another save's forms are not what the filter was typed for.
    edFormsFilter->clear();
}

void TFormsPage::clearRows()
{
    m_all.clear();
    m_all.shrink_to_fit();
    m_filterTexts.clear();
    m_filterTexts.shrink_to_fit();
    if (!m_model->rows().empty())
        m_model->clear();
}

void TFormsPage::setFilter(const QString &text)
{
    edFormsFilter->setText(text);
}

QString TFormsPage::filter() const
{
    return edFormsFilter->text();
}

void TFormsPage::makeFilterTexts()
{
    m_filterTexts.clear();
    if (!m_file)
        return;
    const std::vector<TChangeForm> &forms = m_file->ChangeForms;
    m_filterTexts.reserve(forms.size());
    for (const TChangeForm &cf : forms) {
        const TResolvedForm resolved = ResolveChangeForm(*m_file, cf);
        // One field a line, so that a typed text never matches across two of them.
        std::string text = ChangeFormTypeName(cf.Type);
        text += '\n';
        text += FormIDToStr(cf.FormID);
        if (resolved.FormID != 0) {
            text += '\n';
            text += FormIDText(resolved.FormID);
        }
        text += '\n';
        text += AnsiToUtf8(OwnerText(*m_file, resolved.Owner));
        m_filterTexts.push_back(QString::fromUtf8(text).toCaseFolded());
    }
}

void TFormsPage::applyFilter()
{
    if (m_filter.isEmpty()) {
        m_model->setRows(std::move(m_all));
        m_all.clear();
        return;
    }
    if (m_filterTexts.empty())
        makeFilterTexts();
    std::vector<TFormView> shown;
    for (const TFormView &row : m_all) {
        const size_t form = static_cast<size_t>(row.Index) - 1;
        if (form < m_filterTexts.size() && m_filterTexts[form].contains(m_filter))
            shown.push_back(row);
    }
    m_model->setRows(std::move(shown));
}

void TFormsPage::updateSortArrow()
{
    SetSortArrow(lvForms->horizontalHeader(), m_sortColumn, m_ascending);
}

void TFormsPage::lvFormsColumnClick(int column)
{
    if (column < 0 || column >= TFormsModel::kColumnCount)
        return;
    if (column == m_sortColumn)
        m_ascending = !m_ascending;
    else
        m_sortColumn = column;
    m_model->sort(m_sortColumn, m_ascending);
    if (!m_filter.isEmpty())
        SortFormViews(m_all, 0, static_cast<int>(m_all.size()) - 1, m_sortColumn, m_ascending);
    updateSortArrow();
}

std::vector<int32_t> TFormsPage::selectedIndexes() const
{
    // Read from the selection's ranges: asking the selection model for its rows tests each
    // row against every range, which takes minutes for every other row of a large save.
    const std::vector<TFormView> &rows = m_model->rows();
    std::vector<bool> selected(rows.size());
    for (const QItemSelectionRange &range : lvForms->selectionModel()->selection())
        for (int r = std::max(range.top(), 0); r <= range.bottom() && r < int(rows.size()); ++r)
            selected[size_t(r)] = true;
    std::vector<int32_t> indexes;
    for (size_t p = 0; p < rows.size(); ++p)
        if (selected[p])
            indexes.push_back(rows[p].Index);
    return indexes;
}

int TFormsPage::firstSelectedRow() const
{
    int first = -1;
    for (const QItemSelectionRange &range : lvForms->selectionModel()->selection())
        if (range.isValid() && (first < 0 || range.top() < first))
            first = range.top();
    return first;
}

void TFormsPage::selectRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(row, 0);
    lvForms->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
    lvForms->scrollTo(index);
}

bool TFormsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lvForms && event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && !key->isAutoRepeat() &&
            key->modifiers() == Qt::NoModifier)
            emit deleteRequested(selectedIndexes());
    }
    return TNodePage::eventFilter(watched, event);
}

void TFormsPage::withProgress(const TProgressWork &work)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&TFormsPage::runWithProgress)))
        emit runWithProgress(work);
    else
        work(TProgressEvent());
}

void TFormsPage::btnFormsClick()
{
    const QString fileName = ChooseCsvFile(this);
    if (fileName.isEmpty())
        return;
    withProgress(
        [this, &fileName](const TProgressEvent &onProgress) { exportList(fileName, onProgress); });
}

void TFormsPage::exportList(const QString &fileName, const TProgressEvent &onProgress)
{
    const std::vector<TFormView> &rows = m_model->rows();
    const std::string separator = ListSeparator();
    std::vector<std::string> lines;
    lines.reserve(rows.size());
    // The lines take a few milliseconds per ten thousand rows: progress once per tenth of
    // the whole keeps Break answered without the display costing more than the work.
    const size_t step = std::max<size_t>(rows.size() / 10, 1);
    bool stop = false;
    if (onProgress)
        onProgress(0, stop);
    for (size_t k = 0; k < rows.size() && !stop; ++k) {
        lines.push_back(FormViewCsvLine(rows[k], separator));
        if (onProgress && (k + 1) % step == 0)
            onProgress(static_cast<int>((k + 1) * 100 / rows.size()), stop);
    }
    if (stop)
        return;
    int error = 0;
    if (!WriteCsvFile(QFile::encodeName(fileName).toStdString(), lines, &error))
        emit message(QMessageBox::Critical, "Error",
                     QString("Cannot create file \"%1\". %2")
                         .arg(QDir::toNativeSeparators(fileName),
                              QString::fromLocal8Bit(std::strerror(error))));
}

void TFormsPage::btnFormsDataClick()
{
    QString folder;
    if (!BrowseForFolder(window(), folder, "Select output directory:", {},
                         [](const QString &path) { return QFileInfo(path).isDir(); }))
        return;
    if (folder.isEmpty() || !m_file || !HoldsSave(*m_file))
        return;
    if (!folder.endsWith(QDir::separator()) && !folder.endsWith('/'))
        folder += QDir::separator();
    withProgress(
        [this, &folder](const TProgressEvent &onProgress) { exportData(folder, onProgress); });
}

void TFormsPage::exportData(const QString &folder, const TProgressEvent &onProgress)
{
    // The rows are the snapshot of the last showing; the model has not changed since, as
    // every edit of a change form goes through the tree and shows the page again.
    const std::vector<TFormView> &rows = m_model->rows();
    const std::vector<TChangeForm> &forms = m_file->ChangeForms;
    const size_t n = rows.size();
    auto formOf = [&rows, &forms](size_t k) -> const TChangeForm * {
        const size_t form = static_cast<size_t>(rows[k].Index) - 1;
        return form < forms.size() ? &forms[form] : nullptr;
    };
    // Workers inflate the forms ahead of the files being written, in the list's order.
    TOrderedWork<TBytes> inflated(
        n, WorkerThreads(),
        [&formOf](size_t k) {
            const TChangeForm *cf = formOf(k);
            return cf ? ChangeFormExportBytes(*cf) : TBytes();
        },
        [&formOf](size_t k) {
            const TChangeForm *cf = formOf(k);
            return cf ? ChangeFormExportCost(*cf) : 0;
        });
    int position = 0;
    bool stop = false;
    if (onProgress)
        onProgress(0, stop);
    for (size_t k = 0; k < n && !stop; ++k) {
        const TBytes bytes = inflated.take(k);
        if (const TChangeForm *cf = formOf(k)) {
            QFile out(folder + QString::fromLatin1(ChangeFormExportName(cf->FormID)));
            // A file that cannot be made is left out; the rest are still written.
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write(reinterpret_cast<const char *>(bytes.data()),
                          static_cast<qint64>(bytes.size()));
        }
        const int p = static_cast<int>(
            std::nearbyint(100.0 * static_cast<double>(k + 1) / static_cast<double>(n)));
        if (p > position) {
            position = p;
            if (onProgress)
                onProgress(p, stop);
        }
    }
}

} // namespace quillmark
