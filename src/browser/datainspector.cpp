#include "browser/datainspector.h"

#include "browser/counttext.h"
#include "controls/thexeditor.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace quillmark {

namespace {

// The inspector's widths in pixels: what it asks for, and the least it keeps when the hex
// editor takes the rest.
constexpr int kInspectorWidth = 260;
constexpr int kInspectorMinWidth = 170;

// The bytes the rows read: from the selection's start, or the caret.
int32_t InspectedPosition(const THexEditor &editor)
{
    // With bytes 4 to 7 selected and the caret at 8, the rows read from 4.
    return editor.SelLength().bytes > 0 ? editor.SelStart().Pos : editor.Caret().Pos;
}

// Keeps the box open on a refused value, so that the user can mend what they typed: the
// model is asked before the view would commit and close.
class TInspectorDelegate : public QStyledItemDelegate
{
public:
    TInspectorDelegate(TInspectorModel &model, QObject *parent)
        : QStyledItemDelegate(parent), m_model(model)
    {}

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *box = qobject_cast<QLineEdit *>(object);
        if (box && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            const bool commits = key == Qt::Key_Return || key == Qt::Key_Enter ||
                                 key == Qt::Key_Tab || key == Qt::Key_Backtab;
            const auto kind = TInspectKind(box->property("inspectRow").toInt());
            if (commits && !m_model.unchanged(kind, box->text())) {
                const TInspectInput input = m_model.parse(kind, box->text());
                if (!input.bytes) {
                    emit m_model.refused(QString::fromStdString(input.error));
                    box->setFocus();
                    return true;
                }
            }
        }
        // The message box of a refusal takes the focus from the box: that is no leaving it.
        if (box && event->type() == QEvent::FocusOut &&
            static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason)
            return false;
        return QStyledItemDelegate::eventFilter(object, event);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        editor->setProperty("inspectRow", index.row());
        return editor;
    }

private:
    TInspectorModel &m_model;
};

} // namespace

int FullLineWidth(const THexEditor &editor)
{
    const int cells = editor.core().layout().totalColumns;
    const QScrollBar *bar = editor.verticalScrollBar();
    return cells * editor.cellWidth() + 2 * editor.frameWidth() +
           (bar ? bar->sizeHint().width() : 0);
}

// A table has no child rows, so a valid parent gets 0.
int TInspectorModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(kInspectKinds);
}

int TInspectorModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TInspectorModel::data(const QModelIndex &index, int role) const
{
    // The cast turns a negative row into a huge one, so one comparison covers both ends. A row's
    // number is its kind's value and its index in m_rows.
    if (!index.isValid() || size_t(index.row()) >= kInspectKinds)
        return {};
    const auto kind = TInspectKind(index.row());
    // Empty when the bytes give this kind no value; the cell then shows nothing and flags() leaves
    // it uneditable.
    const std::optional<std::string> &text = m_rows[size_t(index.row())];
    if (index.column() == 0)
        return role == Qt::DisplayRole ? QVariant(QString::fromLatin1(InspectLabel(kind)))
                                       : QVariant();
    // The whole line as a tip, for a value wider than its column.
    if ((role == Qt::DisplayRole || role == Qt::ToolTipRole) && text)
        return QString::fromStdString(*text);
    // Made when an edit starts: a wstring's whole text is no cost of a caret step.
    if (role == Qt::EditRole && text)
        if (const std::optional<std::string> edit = InspectEditText(kind, inspected()))
            return QString::fromStdString(*edit);
    return {};
}

QVariant TInspectorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? QString("Type") : section == 1 ? QString("Value") : QVariant();
}

Qt::ItemFlags TInspectorModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // A row that cannot be read is written all the same: a wstring whose length runs past
    // the end is what the user came to mend.
    if (index.column() == 1 && m_editable)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QModelIndex TInspectorModel::buddy(const QModelIndex &index) const
{
    return index.isValid() ? index.siblingAtColumn(1) : index;
}

bool TInspectorModel::unchanged(TInspectKind kind, const QString &text) const
{
    const QVariant start = data(index(int(kind), 1), Qt::EditRole);
    return start.isValid() ? text == start.toString() : text.isEmpty();
}

TInspectInput TInspectorModel::parse(TInspectKind kind, const QString &text) const
{
    TInspectInput input = ParseInspectText(kind, text.toStdString());
    if (!input.bytes)
        return input;
    const int64_t left = int64_t(inspected().size());
    if (int64_t(input.bytes->size()) > left) {
        input.error = QString("The %1 value takes %2 bytes; %3 are left after the caret")
                          .arg(QString::fromLatin1(InspectLabel(kind)))
                          .arg(CountNumber(input.bytes->size()))
                          .arg(CountNumber(uint64_t(left)))
                          .toStdString();
        input.bytes.reset();
    }
    return input;
}

bool TInspectorModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.column() != 1 || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const auto kind = TInspectKind(index.row());
    // An edit left as it started writes nothing, so that it makes no undo step.
    if (unchanged(kind, value.toString()))
        return false;
    const TInspectInput input = parse(kind, value.toString());
    if (!input.bytes) {
        emit refused(QString::fromStdString(input.error));
        return false;
    }
    emit written(kind, QByteArray(reinterpret_cast<const char *>(input.bytes->data()),
                                  qsizetype(input.bytes->size())));
    return true;
}

// A view into the editor's own data, worked out anew on each call; use it before the editor's
// bytes can change. It is empty without an editor or without data.
std::span<const uint8_t> TInspectorModel::inspected() const
{
    if (!m_editor || m_editor->IsEmpty())
        return {};
    const std::span<const uint8_t> all = m_editor->GetData();
    // The start is held to the size, because subspan() past the end is undefined. With 10 bytes
    // and the caret at 10, the result is empty.
    return all.subspan(
        size_t(std::min<int32_t>(InspectedPosition(*m_editor), int32_t(all.size()))));
}

void TInspectorModel::read(const THexEditor *editor, const TFOSFile *f)
{
    // Set first, since inspected() reads it.
    m_editor = editor;
    const std::span<const uint8_t> bytes = inspected();
    m_editable = editor && !editor->ReadOnly() && !bytes.empty();
    // Only rows whose value changed are told of: telling the view of the others would put
    // their values back into a box the user is typing in.
    for (const TInspectKind kind : InspectKinds()) {
        std::optional<std::string> text = InspectText(kind, bytes, f);
        std::optional<std::string> &shown = m_rows[size_t(kind)];
        if (text == shown)
            continue;
        // Stored before the signal, because the view answers dataChanged by asking data() for the
        // new text.
        shown = std::move(text);
        const QModelIndex changed = index(int(kind), 1);
        emit dataChanged(changed, changed);
    }
}

TDataInspector::TDataInspector(THexEditor &editor, QWidget *parent)
    : QWidget(parent), m_editor(editor)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setMinimumWidth(kInspectorMinWidth);
    setMaximumWidth(kInspectorWidth);
    m_model = new TInspectorModel(this);
    tvInspector = new QTableView;
    tvInspector->setObjectName("tvInspector");
    tvInspector->setModel(m_model);
    tvInspector->verticalHeader()->hide();
    tvInspector->verticalHeader()->setDefaultSectionSize(tvInspector->fontMetrics().height() + 4);
    tvInspector->horizontalHeader()->setStretchLastSection(true);
    tvInspector->horizontalHeader()->resizeSection(0, 64);
    tvInspector->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvInspector->setSelectionMode(QAbstractItemView::SingleSelection);
    tvInspector->setEditTriggers(QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::DoubleClicked);
    tvInspector->setWordWrap(false);
    tvInspector->setItemDelegate(new TInspectorDelegate(*m_model, tvInspector));
    layout->addWidget(tvInspector);

    connect(m_model, &TInspectorModel::refused, this, &TDataInspector::refused);
    connect(m_model, &TInspectorModel::written, this, &TDataInspector::write);
    connect(&m_editor, &THexEditor::caretPositionChanged, this, [this] { refresh(); });
    // Told before an edit changes the bytes: read them once it has.
    connect(&m_editor, &THexEditor::OnChange, this,
            [this] { QTimer::singleShot(0, this, [this] { refresh(); }); });
}

QSize TDataInspector::sizeHint() const
{
    return {kInspectorWidth, QWidget::sizeHint().height()};
}

// Catches up on what refresh() skipped while hidden; the widget already counts as visible when
// this event arrives.
void TDataInspector::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

// The file is not owned. Pass null before it goes away, as TDataPage::release() does.
void TDataInspector::setFile(const TFOSFile *f)
{
    m_file = f;
    refresh();
}

// While hidden, a caret step costs no parsing and the rows stay as last read.
void TDataInspector::refresh()
{
    if (isVisible())
        m_model->read(&m_editor, m_file);
}

void TDataInspector::write(TInspectKind, const QByteArray &bytes)
{
    const int32_t at = InspectedPosition(m_editor);
    // The bytes under the value replaced in one step: selected, then pasted over.
    m_editor.SetAnchor({at, 0});
    m_editor.SetCaret({at + int32_t(bytes.size()), 0});
    m_editor.ExecuteCommand(ecInsertBytes, bytes.toStdString());
    m_editor.SetCaret({at, 0});
    m_editor.SetAnchor({at, 0});
    refresh();
}

} // namespace quillmark
