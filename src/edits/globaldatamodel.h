#pragma once

// The rows of one list of the global-data pages, apart from the view that shows them.

#include <QAbstractTableModel>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quillmark {

// The order of two cells of a global-data list in `column`, ascending: -1, 0 or 1. Column 0
// holds values, which are ordered only when both read as signed 32-bit integers
// (ParseMiscStatValue) and differ: a float with a fraction, or a statistic above 2147483647,
// is equal to everything. Other columns compare by the user's locale, ignoring case. Not a
// strict weak order, so it must only be used by a sort that tolerates that.
int CompareGlobalDataCells(const QString &a, const QString &b, int column);

// A row per value in display order, each bound to its value's offset in the payload the rows
// were read from. Column 0, the value, is the only editable cell. An accepted edit is kept
// until the page writes it (settleEdits); the cell shows the value in the payload until then.
class TGlobalDataModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct TRow
    {
        QStringList texts;
        size_t valueOffset = 0;
    };
    // Whether a typed value, without its surrounding blanks, is one to keep for writing.
    using TValueCheck = std::function<bool(const QString &value)>;
    // Writes the kept `value` at `valueOffset`; true when the payload took it.
    using TValueWriter = std::function<bool(size_t valueOffset, const QString &value)>;

    TGlobalDataModel(QStringList captions, TValueCheck check, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // DisplayRole and EditRole: the cell's text.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // An edit of a value: kept, and valueKept emitted, when the check takes it.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Replaces every row; kept edits are dropped with the old rows.
    void setRows(std::vector<TRow> rows);
    size_t valueOffset(int row) const { return m_rows[size_t(row)].valueOffset; }
    // The row bound to `valueOffset`, or -1.
    int rowOfValue(size_t valueOffset) const;

    // Reorders the rows stably by CompareGlobalDataCells: equal rows keep their order. Selected
    // and current rows stay those of the same values.
    void sort(int column, bool ascending);

    // Every row in display order as one CSV line: the cell texts as they stand, 8-bit, joined
    // by `separator`.
    std::vector<std::string> csvLines(const std::string &separator) const;

    bool hasKeptEdits() const { return !m_kept.empty(); }
    // Hands every kept edit to `write`; a row whose value was written shows it. No edit is kept
    // afterwards, whatever `write` answered.
    void settleEdits(const TValueWriter &write);

signals:
    // An edit was kept and waits to be written.
    void valueKept();

private:
    QStringList m_captions;
    TValueCheck m_check;
    std::vector<TRow> m_rows;
    std::vector<std::pair<size_t, QString>> m_kept; // value offset, value
};

} // namespace quillmark
