#pragma once

#include "browser/nodepage.h"
#include "model/save/payloads.h"

#include <QTreeWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QTabWidget;

namespace quillmark {

class TGlassButton;

// The order of two cells of a global-data list in `column`, ascending: -1, 0 or 1. Column 0
// holds values, which are ordered only when both read as signed 32-bit integers
// (ParseMiscStatValue) and differ: a float with a fraction, or a statistic above 2147483647,
// is equal to everything. Other columns compare by the user's locale, ignoring case. Not a
// strict weak order, so it must only be used by a sort that tolerates that.
int CompareGlobalDataCells(const QString &a, const QString &b, int column);

// One list of the global-data pages: a row per value, its value offset in the payload kept
// with it; column 0 is edited in place (F2, or a click on the selected row's first cell) and a
// header click sorts the rows.
class TGlobalDataList : public QTreeWidget
{
    Q_OBJECT
public:
    struct TColumn
    {
        QString caption;
        int width = 0; // 0: the last column, taking the rest
    };
    TGlobalDataList(const char *name, const std::vector<TColumn> &columns,
                    QWidget *parent = nullptr);

    // Removes every row and forgets the sort: the rows then stand in payload order.
    void clearRows();
    QTreeWidgetItem *addRow(const QStringList &texts, size_t valueOffset);
    static size_t valueOffset(const QTreeWidgetItem *row);
    // Makes the row of the value at `valueOffset` the current, selected and visible one; false
    // when no row holds that value.
    bool selectValueAt(size_t valueOffset);

    // Called when an edit of a row's value ends with `typed`; the handler writes the model and
    // sets the cell's text when it takes the value. Left alone, the cell keeps its old text.
    using TEditHandler = std::function<void(QTreeWidgetItem *row, const QString &typed)>;
    void setEditHandler(TEditHandler handler) { m_onEdit = std::move(handler); }

    int sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_ascending; }
    // What a click on the header of `column` does: the same column flips the direction,
    // another keeps it; the rows are sorted stably, so equal rows keep their order.
    void sortByHeader(int column);

    // Every row in display order as one CSV line: the cell texts as they stand, 8-bit, joined
    // by `separator`.
    std::vector<std::string> csvLines(const std::string &separator) const;

protected:
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    friend class TValueCellDelegate;
    void valueEdited(int row, const QString &typed);

    TEditHandler m_onEdit;
    int m_sortColumn = 0;
    bool m_ascending = false;
};

// What the GD01 (misc statistics) and GD04 (global variables) pages of global data table 1
// share: they are shown the entry's "Data" node and keep it to themselves. Their lists write
// every accepted edit straight into the payload, so leaving them must never write the hex
// editor's bytes into that entry, and nothing is committed.
class TGlobalDataPage : public TNodePage
{
    Q_OBJECT
public:
    // `id` is epGD01 or epGD04.
    explicit TGlobalDataPage(TEditorPage id, QWidget *parent = nullptr);

    // Keeps `f` and `path` and rebuilds the lists from the payload there; `f` must stay alive
    // until release().
    bool showNode(TFOSFile &f, const TNodePath &path, const TMyRec &rec) override;
    bool takesOverNode() const override { return true; }
    void release() override;

    const std::optional<TNodePath> &dataNode() const { return m_dataNode; }

    // Shows the value that is row `row` (0-based) of the payload's list in file order, in
    // whatever order the list is sorted; false when the payload has no such row.
    virtual bool selectPayloadRow(int row) = 0;

protected:
    // Clears the lists and fills them from payload(), binding the rows to those bytes.
    virtual void rebuild() = 0;

    // The entry's data bytes as they are in the model now: resolved from the kept path on
    // every call, never cached. Null when there is nothing to list (no file, no such node, not
    // raw data, or no bytes).
    TBytes *payload() const;
    void bindPayload(const TBytes &data) { m_binding = TPayloadBinding(data); }
    void unbindPayload() { m_binding = TPayloadBinding(); }

    // Runs `write` on the payload through the binding of the last rebuild. When the payload is
    // no longer the bytes the rows were read from, nothing is written and the page rebuilds
    // itself once the list's edit has closed.
    TValueWrite storeValue(const std::function<TValueWrite(TBytes &, TPayloadBinding &)> &write);

    // "Input buffer size in not enough!" or "Not all data are parsed", when `outcome` says so.
    void reportParse(TParseOutcome outcome);

    // "Export list": asks for a file and writes `list` there as CSV.
    void exportList(const TGlobalDataList *list);

    // A panel 27 pixels high with its "Export list" button named `buttonName`.
    QWidget *makeExportPanel(const char *panelName, const char *buttonName, TGlassButton **button,
                             const TGlobalDataList *list);

private:
    TFOSFile *m_file = nullptr;
    std::optional<TNodePath> m_dataNode;
    TPayloadBinding m_binding;
    bool m_rebuildPending = false;
};

// GD01: the misc statistics of entry 0, one tab per category and one with all of them.
class TMiscStatsPage : public TGlobalDataPage
{
    Q_OBJECT
public:
    explicit TMiscStatsPage(QWidget *parent = nullptr);
    // On the tab with every statistic.
    bool selectPayloadRow(int row) override;

    QTabWidget *pcGD01 = nullptr;
    TGlobalDataList *lvGD01Type[7] = {}; // lvGD01Type1 ... lvGD01Type7
    TGlobalDataList *lvGD01All = nullptr;
    QWidget *pnGD01All = nullptr;
    TGlassButton *btnGD01All = nullptr;

protected:
    void rebuild() override;

private:
    void valueEdited(QTreeWidgetItem *row, const QString &typed);
};

// GD04: the global variables of entry 3.
class TGlobalVariablesPage : public TGlobalDataPage
{
    Q_OBJECT
public:
    explicit TGlobalVariablesPage(QWidget *parent = nullptr);
    bool selectPayloadRow(int row) override;

    TGlobalDataList *lvGD04 = nullptr;
    QWidget *pnGD04 = nullptr;
    TGlassButton *btnGD04 = nullptr;

protected:
    void rebuild() override;

private:
    void valueEdited(QTreeWidgetItem *row, const QString &typed);
};

} // namespace quillmark
