#pragma once

#include "browser/nodepage.h"
#include "edits/globaldatamodel.h"
#include "model/save/payloads.h"

#include <QTreeView>

#include <optional>
#include <string>
#include <vector>

class QTabWidget;

namespace quillmark {

class TGlassButton;

// One list of the global-data pages, showing a TGlobalDataModel: column 0 is edited in place
// (F2, or a click on the selected row's first cell) and a header click sorts the rows.
class TGlobalDataList : public QTreeView
{
    Q_OBJECT
public:
    struct TColumn
    {
        QString caption;
        int width = 0; // 0: the last column, taking the rest
    };
    TGlobalDataList(const char *name, const std::vector<TColumn> &columns,
                    TGlobalDataModel::TValueCheck check, QWidget *parent = nullptr);

    TGlobalDataModel *rows() const { return m_rows; }
    // Shows `rows` in the order given and forgets the sort.
    void setRows(std::vector<TGlobalDataModel::TRow> rows);
    void clearRows() { setRows({}); }
    // Makes the row of the value at `valueOffset` the current, selected and visible one; false
    // when no row holds that value.
    bool selectValueAt(size_t valueOffset);

    int sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_ascending; }
    // What a click on the header of `column` does: the same column flips the direction,
    // another keeps it; the rows are sorted stably, so equal rows keep their order.
    void sortByHeader(int column);

    std::vector<std::string> csvLines(const std::string &separator) const
    {
        return m_rows->csvLines(separator);
    }

protected:
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    TGlobalDataModel *m_rows = nullptr;
    int m_sortColumn = 0;
    bool m_ascending = false;
};

// What the GD01 (misc statistics) and GD04 (global variables) pages of global data table 1
// share: they are shown the entry's "Data" node and keep it to themselves, so the host never
// commits them. An accepted edit of a list is kept in its rows and the page commits it into
// the node it keeps at once: the value is in the save as soon as the edit is accepted, and
// commit() is the one place that writes the payload.
class TGlobalDataPage : public TNodePage
{
    Q_OBJECT
public:
    // `id` is epGD01 or epGD04.
    explicit TGlobalDataPage(TEditorPage id, QWidget *parent = nullptr);

    // Keeps `f` and `path` and rebuilds the lists from the payload there; `f` must stay alive
    // until release().
    bool showNode(TFOSFile &f, const TNodePath &path, const TMyRec &rec) override;
    // Writes the lists' kept edits into the data bytes of the node at `path`. When those are
    // no longer the bytes the rows were read from, nothing is written and the page rebuilds
    // itself once the list's edit has closed. A data node's text shows no bytes: no node's
    // text changes.
    std::vector<TNodePath> commit(TFOSFile &f, const TNodePath &path, const TMyRec &rec) override;
    bool takesOverNode() const override { return true; }
    void release() override;

    const std::optional<TNodePath> &dataNode() const { return m_dataNode; }

    // Shows the value that is row `row` (0-based) of the payload's list in file order, in
    // whatever order the list is sorted; false when the payload has no such row.
    virtual bool selectPayloadRow(int row) = 0;

protected:
    // Clears the lists and fills them from payload(), binding the rows to those bytes.
    virtual void rebuild() = 0;

    // Whether `value` (a typed value without its surrounding blanks) is one to keep.
    virtual bool acceptsValue(const QString &value) const = 0;
    // Writes the kept `value` at `valueOffset` of `data` through `binding`.
    virtual TValueWrite writeValue(TBytes &data, TPayloadBinding &binding, size_t valueOffset,
                                   const QString &value) const = 0;

    // A list of this page: its accepted edits are checked by acceptsValue and committed.
    TGlobalDataList *makeList(const char *name,
                              const std::vector<TGlobalDataList::TColumn> &columns);

    // The entry's data bytes as they are in the model now: resolved from the kept path on
    // every call, never cached. Null when there is nothing to list (no file, no such node, not
    // raw data, or no bytes).
    TBytes *payload() const;
    void bindPayload(const TBytes &data) { m_binding = TPayloadBinding(data); }
    void unbindPayload() { m_binding = TPayloadBinding(); }

    // "Input buffer size in not enough!" or "Not all data are parsed", when `outcome` says so.
    void reportParse(TParseOutcome outcome);

    // "Export list": asks for a file and writes `list` there as CSV.
    void exportList(const TGlobalDataList *list);

    // A panel 27 pixels high with its "Export list" button named `buttonName`.
    QWidget *makeExportPanel(const char *panelName, const char *buttonName, TGlassButton **button,
                             const TGlobalDataList *list);

private:
    // The host holds no edited node for this page, so the page commits the one it keeps.
    void commitKeptNode();

    TFOSFile *m_file = nullptr;
    std::optional<TNodePath> m_dataNode;
    std::vector<TGlobalDataList *> m_lists;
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
    bool acceptsValue(const QString &value) const override;
    TValueWrite writeValue(TBytes &data, TPayloadBinding &binding, size_t valueOffset,
                           const QString &value) const override;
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
    bool acceptsValue(const QString &value) const override;
    TValueWrite writeValue(TBytes &data, TPayloadBinding &binding, size_t valueOffset,
                           const QString &value) const override;
};

} // namespace quillmark
