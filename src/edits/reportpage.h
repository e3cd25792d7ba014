#pragma once

// The Report page (tsReport): what fills the save. Three tabs list the bytes of each section,
// and the change forms grouped by type and by the plugin that owns them; each size is drawn as
// a bar in its row. From a group the user goes on to the Forms list filtered to it, or, for a
// plugin, removes every change form it owns. A fourth tab tells what the script data holds and
// what in it is broken, lists its instances by script and by plugin, and leads to cleaning it.
// A fifth, Plugins, sets the save's plugins beside the game's load order (TPluginsTab).

#include "browser/nodepage.h"
#include "model/insights/sizereport.h"
#include "model/papyrus/papyrussizes.h"

#include <QAbstractTableModel>
#include <QByteArray>

#include <vector>

class QLabel;
class QSortFilterProxyModel;
class QWidget;
class QTabWidget;
class QTableView;

namespace quillmark {

class TGlassButton;
class TPluginsTab;
struct TPapyrusRead;

// Rows of one tab: sections (name, bytes, share) or change-form groups (name, forms, stored,
// inflated, share). DisplayRole gives the cell's text, Qt::UserRole the value it sorts by and
// kBarRole, in the size column, the row's size as a fraction of the largest row's.
class TSizeRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kBarRole = Qt::UserRole + 1;

    TSizeRowsModel(const QString &nameCaption, bool groups, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // `fileSize` is what the shares are of.
    void setRows(std::vector<TSizeRow> rows, uint64_t fileSize);
    const std::vector<TSizeRow> &rows() const { return m_rows; }
    // The column whose value is drawn as a bar: bytes, or stored bytes.
    int barColumn() const { return m_groups ? 2 : 1; }

private:
    QString m_nameCaption;
    bool m_groups;
    std::vector<TSizeRow> m_rows;
    uint64_t m_fileSize = 0;
    uint64_t m_largest = 0;
};

// Rows of a table of the script data: script or plugin, instances, bytes, share of the script
// data; an undefined script is marked after its name. The roles are TSizeRowsModel's.
class TScriptRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    TScriptRowsModel(const QString &nameCaption, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // `blockSize` is what the shares are of.
    void setRows(std::vector<TPapyrusSizeRow> rows, uint64_t blockSize);
    const std::vector<TPapyrusSizeRow> &rows() const { return m_rows; }
    static constexpr int kBarColumn = 2;

private:
    QString m_nameCaption;
    std::vector<TPapyrusSizeRow> m_rows;
    uint64_t m_blockSize = 0;
    uint64_t m_largest = 0;
};

class TReportPage : public TNodePage
{
    Q_OBJECT
public:
    explicit TReportPage(QWidget *parent = nullptr);

    // The page shows no node of the tree: the window fills it from the whole save.
    void showReport(const TFOSFile &f);
    void release() override;

    // The plugin row selected on the By plugin tab, or -1.
    int selectedPluginRow() const;

signals:
    // A double-click on a type or plugin row: the Forms list filtered to `text` is wanted.
    void formsFilterRequested(const QString &text);
    // "Remove change forms of this plugin…" for the plugin named `name` (8-bit, as stored).
    void pluginStripRequested(const QByteArray &name);
    // "Clean scripts…" on the Scripts tab.
    void scriptCleanRequested();

private:
    struct TTab
    {
        QAbstractTableModel *model = nullptr;
        int barColumn = 0;
        QSortFilterProxyModel *proxy = nullptr;
        QTableView *view = nullptr;
        int sortColumn = -1; // -1: the order the report gave
        bool ascending = false;
    };
    void makeTab(TTab &tab, const char *name, const QString &caption, const QString &nameCaption,
                 bool groups, QWidget *page);
    // The table of `tab` over `model`, its bars in `barColumn`; largest first when `bySize`,
    // else in the model's order. The caller places tab.view.
    void makeTable(TTab &tab, const char *name, QAbstractTableModel *model, int barColumn,
                   bool bySize);
    void makeScriptsTab();
    // Fills the Scripts tab from the reading of the save's script data (none: no such data).
    void showScripts(const TFOSFile &f, uint64_t fileSize, const TPapyrusRead *read);
    void clearScripts();
    void sortTab(TTab &tab, int column);
    void rowActivated(const TTab &tab, const QModelIndex &index);
    void updateStripButton();
    // The model row behind the view's current row, or -1.
    static int sourceRow(const TTab &tab);

    QLabel *lbReportTotal = nullptr;
    QTabWidget *pcReport = nullptr;
    TTab m_sections;
    TTab m_types;
    TTab m_plugins;
    TGlassButton *btnReportStrip = nullptr;
    TSizeRowsModel *m_pluginRows = nullptr;
    TSizeRowsModel *m_typeRows = nullptr;

    // The Scripts tab: a line for a block that is missing or not understood, else the health
    // figures and the two tables.
    QLabel *lbScriptsState = nullptr;
    QWidget *m_scriptsContent = nullptr;
    QWidget *pnScriptsHealth = nullptr;
    std::vector<QLabel *> m_healthValues; // in the order of the figures they show
    TTab m_scripts;
    TTab m_scriptPlugins;
    TScriptRowsModel *m_scriptRows = nullptr;
    TScriptRowsModel *m_scriptPluginRows = nullptr;
    TGlassButton *btnCleanScripts = nullptr;

    TPluginsTab *m_loadOrder = nullptr;
};

} // namespace quillmark
