/*
 * Shows the change forms of a save as a sortable, filterable table and exports what the table
 * shows. showNode takes a snapshot from the file, sorts it and gives it to the table model,
 * directly when no filter is set, otherwise through m_all and applyFilter. Sorting and filtering
 * move rows about, so the selection and the current row are carried across by Index, the form's
 * 1-based position in the file. The filter keys are addressed by that position less one and are
 * dropped with each new snapshot. Both exports read the model's rows, so they follow the filter
 * and the order on screen.
 */
#include "edits/formspage.h"

#include "browser/counttext.h"
#include "browser/dialogs.h"
#include "browser/filenames.h"
#include "browser/longwork.h"

#include "controls/styled/glassimages.h"
#include "controls/styled/tglassbutton.h"
#include "edits/listviews.h"
#include "model/edits/formexport.h"
#include "model/save/refid.h"
#include "model/structure/formviews.h"
#include "model/text/vocabulary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace quillmark {

namespace {

// The buttons start at 2 and are 25 high, which leaves 2 free below them: 2 + 25 + 2 = 29.
constexpr int kPanelHeight = 29;

struct TColumn
{
    const char *caption;
    int width; // the last column fills the rest
};

// Entry n belongs to column n, the same number that data() uses to pick from FormViewTexts and
// that sort() hands to SortFormViews, so a column can't be moved here alone.
constexpr TColumn kColumns[TFormsModel::kColumnCount] = {
    {"Index", 75},
    {"Form ID", 90},
    {"Change flags (hex)", 150},
    {"Change flags", 110},
    {"Type", 75},
    {"Type name", 100},
    {"Version", 85},
    {"Length", 75},
    {"Uncompressed", 100},
    {kPluginColumnCaption, 150},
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
    // The owner's text needs the file, so this column is answered before FormViewTexts is asked.
    // The model only borrows m_file, and release() sets it to null.
    if (index.column() == kPluginColumn)
        return m_file ? QString::fromUtf8(AnsiToUtf8(OwnerText(*m_file, row.Owner))) : QString();
    return QString::fromLatin1(FormViewTexts(row)[static_cast<size_t>(index.column())]);
}

QVariant TFormsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumnCount)
        return {};
    return QString::fromLatin1(kColumns[section].caption);
}

// A reset makes the view drop its selection and current row, so a caller that wants to keep them
// must read them first and call reselect afterwards.
void TFormsModel::setRows(std::vector<TFormView> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void TFormsModel::sort(int column, bool ascending)
{
    // The selection and the current row belong to the change forms, not to the positions:
    // every persistent index (the selection keeps one per selected row) moves with its row.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int32_t> formAt;
    formAt.reserve(static_cast<size_t>(before.size()));
    // Persistent indexes know only row numbers, so the form behind each one has to be noted while
    // the rows are still in the old order.
    for (const QModelIndex &index : before)
        formAt.push_back(m_rows[static_cast<size_t>(index.row())].Index);
    // The bounds are the first and the last position, both included; an empty list passes 0 and
    // -1.
    SortFormViews(m_rows, 0, static_cast<int>(m_rows.size()) - 1, column, ascending);
    if (!before.isEmpty()) {
        // Indexes are 1-based positions in the file, so a table by Index finds each new row.
        int32_t last = 0;
        for (const TFormView &row : m_rows)
            last = std::max(last, row.Index);
        // If the rows go from Index 1, 2, 3 to 3, 2, 1, rowOf becomes {-1, 2, 1, 0}, and a
        // selected form 1 moves from row 0 to row 2. Slot 0 is never filled, as Indexes start at
        // 1.
        std::vector<int> rowOf(static_cast<size_t>(last) + 1, -1);
        for (size_t r = 0; r < m_rows.size(); ++r)
            if (m_rows[r].Index > 0)
                rowOf[static_cast<size_t>(m_rows[r].Index)] = static_cast<int>(r);
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            const int32_t form = formAt[static_cast<size_t>(i)];
            const int row = form > 0 ? rowOf[static_cast<size_t>(form)] : -1;
            after.push_back(row < 0 ? QModelIndex() : index(row, before[i].column()));
        }
        // Both lists must match entry by entry, which is why a form without a row gets an invalid
        // index above instead of being left out.
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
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
        // A change of case alone, such as "Ab" to "ab", folds to the same filter and needs no new
        // pass over the rows.
        if (folded == m_filter)
            return;
        // While no filter is set the model holds every row, so this is the moment to save them.
        // With a filter already set the model holds only a part, and copying it would lose the
        // hidden rows for good.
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

    // The view gets its selection model from setModel, so this connection has to come after that
    // call. A change that only deselects rows emits nothing.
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
    // The page and the model both keep a pointer to the file without owning it. It must stay valid
    // until release() or until the next showNode replaces it.
    m_file = &f;
    m_model->setFile(&f);
    if (!HoldsSave(f)) {
        clearRows();
        return true;
    }
    std::vector<TFormView> rows = MakeFormViews(f);
    // Sorting comes before filtering: applyFilter walks m_all in order, so the rows it keeps are
    // sorted already.
    SortFormViews(rows, 0, static_cast<int>(rows.size()) - 1, m_sortColumn, m_ascending);
    // The keys describe the forms of the previous snapshot by position. Empty keys are what tells
    // applyFilter to make them anew.
    m_filterKeys.clear();
    m_ownerTexts.clear();
    if (m_filter.isEmpty()) {
        m_model->setRows(std::move(rows));
    } else {
        m_all = std::move(rows);
        // A new snapshot: an Index may now stand for another form.
        applyFilter(false);
    }
    updateSortArrow();
    return true;
}

void TFormsPage::formsAdded()
{
    if (!m_file || !isVisible())
        return;
    // Both must be read before showNode, whose model reset clears the selection.
    const std::vector<int32_t> selected = selectedIndexes();
    const int32_t current = currentForm();
    showNode(*m_file, {}, {});
    reselect(selected, current);
}

int32_t TFormsPage::currentForm() const
{
    const QModelIndex current = lvForms->selectionModel()->currentIndex();
    return current.isValid() ? current.data(Qt::UserRole).toInt() : 0;
}

void TFormsPage::release()
{
    // The order matters: clearing the filter box runs its change handler, which puts m_all back
    // into the list. With the rows cleared first, m_all is empty by then and no row of the
    // released file returns.
    m_file = nullptr;
    clearRows();
    m_model->setFile(nullptr);
    // Another save's forms are not what the filter was typed for.
    edFormsFilter->clear();
}

void TFormsPage::clearRows()
{
    m_all.clear();
    m_all.shrink_to_fit();
    m_filterKeys.clear();
    m_filterKeys.shrink_to_fit();
    m_ownerTexts.clear();
    // An empty model is left alone, which spares the view a reset.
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

void TFormsPage::makeFilterKeys()
{
    m_filterKeys.clear();
    m_ownerTexts.clear();
    if (!m_file)
        return;
    // A save has a few dozen owners but up to hundreds of thousands of forms: each owner's
    // text is made once, and a form keeps only which owner is its.
    std::unordered_map<uint64_t, uint32_t> slotOf;
    const std::vector<TChangeForm> &forms = m_file->ChangeForms;
    // One key is made for each change form in file order, none skipped, so that the form with
    // Index n has its key at n - 1.
    m_filterKeys.reserve(forms.size());
    for (const TChangeForm &cf : forms) {
        const TResolvedForm resolved = ResolveChangeForm(*m_file, cf);
        // The owner's kind goes above bit 32 and its index below, so two kinds with the same index
        // stay apart: kind 1 with index 5 gives 0x100000005.
        const uint64_t owner =
            uint64_t{static_cast<uint8_t>(resolved.Owner.Kind)} << 32 | resolved.Owner.Index;
        // The size is taken before the text is added, so a new owner's slot is the position its
        // text is about to get. For a known owner the existing slot is kept and no text is made.
        const auto [slot, added] = slotOf.try_emplace(owner, uint32_t(m_ownerTexts.size()));
        if (added)
            m_ownerTexts.push_back(
                QString::fromUtf8(AnsiToUtf8(OwnerText(*m_file, resolved.Owner))).toCaseFolded());
        m_filterKeys.push_back({resolved.FormID, slot->second});
    }
}

namespace {

// Lower-case hex digits of `value`'s low `digits` nibbles, most significant first, into `out`;
// with `spaced`, a blank after every two digits but the last ones. Returns the end.
char *HexText(char *out, uint32_t value, int digits, bool spaced)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    // The value 0x0A1B2C with 6 digits and `spaced` gives "0a 1b 2c": blanks follow the digits at
    // d = 4 and d = 2, while d = 0 adds none. No terminating zero is written, so callers take the
    // length from the returned end.
    for (int d = digits - 1; d >= 0; --d) {
        *out++ = kDigits[value >> (4 * d) & 15];
        if (spaced && d > 0 && d % 2 == 0)
            *out++ = ' ';
    }
    return out;
}

} // namespace

bool TFormsPage::keepsRow(const TFormView &row, const TFilterMatch &match) const
{
    // An Index of 0 wraps round to the largest size_t here, so the test below turns it away
    // together with positions past the end.
    const size_t form = static_cast<size_t>(row.Index) - 1;
    if (form >= m_filterKeys.size())
        return false;
    // These are plain lookups in answers worked out once per filter, so they come before the hex
    // texts, which have to be built for each row.
    if (match.types[ChangeFormTypeNumber(row.Type)] || match.owners[m_filterKeys[form].Owner])
        return true;
    // A search for an empty text succeeds at position 0, so without this return a filter outside
    // ASCII would keep every row.
    if (match.ascii.empty())
        return false;
    // The form ID as the list shows it, and the one its RefID stands for, folded as the
    // filter is.
    char text[16];
    // The three bytes are stored most significant first: 0x01, 0x02, 0x03 become 0x010203, shown
    // as "01 02 03". A filter typed without blanks, "0102", is not found in that text.
    const uint32_t stored =
        uint32_t{row.FormID[0]} << 16 | uint32_t{row.FormID[1]} << 8 | row.FormID[2];
    std::string_view shown(text, size_t(HexText(text, stored, 6, true) - text));
    if (shown.find(match.ascii) != std::string_view::npos)
        return true;
    // The same buffer is used again, so `shown` must not be read after this point. Zero means the
    // form ID is unknown, and its digits "00000000" would otherwise match a filter of "0".
    const uint32_t resolved = m_filterKeys[form].FormID;
    if (resolved == 0)
        return false;
    std::string_view full(text, size_t(HexText(text, resolved, 8, false) - text));
    return full.find(match.ascii) != std::string_view::npos;
}

void TFormsPage::applyFilter(bool keepSelection)
{
    std::vector<int32_t> selected;
    int32_t current = 0;
    if (keepSelection) {
        // Read from the rows still in the list. A selected row that this filter hides loses its
        // selection and does not get it back when the filter is loosened.
        selected = selectedIndexes();
        current = currentForm();
    }
    if (m_filter.isEmpty()) {
        // m_all is needed only while a filter is set, so the rows are moved, not copied. The
        // filter keys stay, ready for the next filter on the same snapshot.
        m_model->setRows(std::move(m_all));
        m_all.clear();
    } else {
        // Made for the first filter on a snapshot and reused for each further keystroke.
        if (m_filterKeys.empty())
            makeFilterKeys();
        // Each type's and each owner's text is asked once per filter, not once per form.
        TFilterMatch match;
        for (unsigned t = 0; t < match.types.size(); ++t)
            match.types[t] = QString::fromLatin1(ChangeFormTypeName(uint8_t(t)))
                                 .toCaseFolded()
                                 .contains(m_filter);
        match.owners.reserve(m_ownerTexts.size());
        for (const QString &owner : m_ownerTexts)
            match.owners.push_back(owner.contains(m_filter));
        // Form IDs are hex digits and blanks: a filter with anything else never matches one.
        bool ascii = true;
        for (const QChar c : m_filter)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            match.ascii = m_filter.toLatin1().toStdString();
        std::vector<TFormView> shown;
        for (const TFormView &row : m_all)
            if (keepsRow(row, match))
                shown.push_back(row);
        m_model->setRows(std::move(shown));
    }
    reselect(selected, current);
}

void TFormsPage::reselect(const std::vector<int32_t> &indexes, int32_t current)
{
    if (indexes.empty() && current == 0)
        return;
    const std::vector<TFormView> &rows = m_model->rows();
    int32_t last = current;
    for (const int32_t index : indexes)
        last = std::max(last, index);
    // A flag per Index makes each row's test a single lookup, however many forms are selected. The
    // size is last + 1 since Indexes count from 1.
    std::vector<bool> chosen(static_cast<size_t>(std::max(last, 0)) + 1);
    for (const int32_t index : indexes)
        if (index > 0)
            chosen[size_t(index)] = true;
    // Consecutive rows make one range: a selection of every row stays one range.
    QItemSelection selection;
    int currentRow = -1;
    for (size_t r = 0; r < rows.size(); ++r) {
        const int32_t index = rows[r].Index;
        if (index == current)
            currentRow = int(r);
        if (index <= 0 || index > last || !chosen[size_t(index)])
            continue;
        // With forms 5, 6 and 7 chosen and rows showing 5, 6, 9, 7, the first range covers rows 0
        // and 1 and a second one covers row 3.
        size_t end = r;
        while (end + 1 < rows.size() && rows[end + 1].Index > 0 && rows[end + 1].Index <= last &&
               chosen[size_t(rows[end + 1].Index)]) {
            ++end;
            // The outer loop jumps over the rows taken in here, so the current form has to be
            // looked for in this loop too.
            if (rows[end].Index == current)
                currentRow = int(end);
        }
        selection.select(m_model->index(int(r), 0),
                         m_model->index(int(end), TFormsModel::kColumnCount - 1));
        r = end;
    }
    QItemSelectionModel *model = lvForms->selectionModel();
    // NoUpdate moves the current row without touching the selection, and Select below adds to what
    // is selected. Callers therefore start from a cleared selection, through a model reset or
    // clearSelection.
    if (currentRow >= 0)
        model->setCurrentIndex(m_model->index(currentRow, 0), QItemSelectionModel::NoUpdate);
    if (!selection.isEmpty())
        model->select(selection, QItemSelectionModel::Select);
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
    // m_all has to follow the same order, since later filter changes fill the list from it without
    // sorting again.
    if (!m_filter.isEmpty())
        SortFormViews(m_all, 0, static_cast<int>(m_all.size()) - 1, m_sortColumn, m_ascending);
    updateSortArrow();
    // The row the user works on stays in sight wherever the sort took it.
    const QModelIndex current = lvForms->selectionModel()->currentIndex();
    if (current.isValid() && lvForms->selectionModel()->isSelected(current))
        lvForms->scrollTo(current);
}

std::vector<int32_t> TFormsPage::selectedIndexes() const
{
    // Read from the selection's ranges: asking the selection model for its rows tests each
    // row against every range, which takes minutes for every other row of a large save.
    const std::vector<TFormView> &rows = m_model->rows();
    // Flags by row give list order whatever order the ranges were selected in, and name a row once
    // even if several ranges touch it.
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
    // Ranges come in the order of selection, not of the list, so all of them are compared.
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

void TFormsPage::selectForms(const std::vector<int32_t> &indexes)
{
    lvForms->selectionModel()->clearSelection();
    if (indexes.empty())
        return;
    // The first row in list order that shows one of them becomes the current row.
    const int32_t last = *std::max_element(indexes.begin(), indexes.end());
    std::vector<bool> chosen(static_cast<size_t>(std::max(last, 0)) + 1);
    for (const int32_t index : indexes)
        if (index > 0)
            chosen[size_t(index)] = true;
    // With forms 7 and 2 asked for and rows showing 9, 7, 2, this becomes 7. It stays 0 when the
    // filter hides them all, and the current row then stays where it was.
    int32_t first = 0;
    for (const TFormView &row : m_model->rows())
        if (row.Index > 0 && row.Index <= last && chosen[size_t(row.Index)]) {
            first = row.Index;
            break;
        }
    reselect(indexes, first);
    lvForms->scrollTo(lvForms->currentIndex());
}

bool TFormsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lvForms && event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // A held key sends repeated releases marked as auto-repeat; skipping them makes one
        // request per press. The list sent is empty when no row is selected. The event goes on to
        // the base class either way.
        if (key->key() == Qt::Key_Delete && !key->isAutoRepeat() &&
            key->modifiers() == Qt::NoModifier)
            emit deleteRequested(selectedIndexes());
    }
    return TNodePage::eventFilter(watched, event);
}

void TFormsPage::btnFormsClick()
{
    const QString fileName = dialogs().chooseCsvFile(this);
    if (fileName.isEmpty())
        return;
    // The lambda holds fileName by reference, so runWithProgress must be done with it before this
    // function returns.
    workRunner().runWithProgress(
        [this, &fileName](const TProgressEvent &onProgress) { exportList(fileName, onProgress); });
}

void TFormsPage::exportList(const QString &fileName, const TProgressEvent &onProgress)
{
    // Takes the model's rows, so rows hidden by the filter are left out of the CSV. Success is
    // silent; only a nonzero Error sends a message.
    const TFormsCsvResult result = ExportFormsCsv(m_model->rows(), ModelFileName(fileName),
                                                  ListSeparator(), false, onProgress);
    if (result.Error != 0)
        emit message(QMessageBox::Critical, "Error", CsvWriteErrorText(fileName, result.Error));
}

void TFormsPage::btnFormsDataClick()
{
    QString folder = dialogs().chooseFolder(window(), "Select output directory:");
    // exportData dereferences m_file without a test of its own and relies on this one.
    if (folder.isEmpty() || !m_file || !HoldsSave(*m_file))
        return;
    // The folder is shown to the user in the report: one kind of separator throughout, the
    // system's own, whichever kind the chooser handed back.
    folder = QDir::toNativeSeparators(folder);
    // A drive's root such as "C:\" already ends with a separator and must not get a second one.
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    const std::string where = ModelFileName(folder);
    TFormExportResult result;
    workRunner().runWithProgress([this, &where, &result](const TProgressEvent &onProgress) {
        result = exportData(where, onProgress);
    });
    // Told once the progress display has gone.
    const QString text = QString::fromLocal8Bit(FormExportReport(result, where, WindowNumbers()));
    if (result.Failed != 0)
        emit message(QMessageBox::Warning, "Warning", text);
    else
        emit message(QMessageBox::Information, "Information", text);
}

TFormExportResult TFormsPage::exportData(const std::string &folder,
                                         const TProgressEvent &onProgress)
{
    // The rows are the snapshot of the last showing; the model has not changed since, as
    // every edit of a change form goes through the tree and shows the page again.
    const std::vector<TFormView> &rows = m_model->rows();
    std::vector<size_t> positions;
    positions.reserve(rows.size());
    // Index counts from 1 and the exporter is given positions from 0, so the form with Index 1
    // goes in as 0.
    for (const TFormView &row : rows)
        positions.push_back(static_cast<size_t>(row.Index) - 1);
    return ExportFormData(*m_file, positions, folder, onProgress);
}

} // namespace quillmark
