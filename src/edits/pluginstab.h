#pragma once

// The Report's Plugins tab: will this save load? Each plugin of the save beside the game's load
// order (its index in the save, the change forms and script instances it owns, whether it is
// still active and where it loads now), the load order's new plugins after them, and how many
// of the game's slots are in use. Missing plugins stand out in red, moved ones in amber. The
// load order is the game's own plugins.txt unless the user chose another file, which holds for
// the rest of the session. A double-click on a plugin of the save leads to its change forms.

#include "model/insights/gameplaces.h"

#include <QAbstractTableModel>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QSortFilterProxyModel;
class QTableView;

namespace quillmark {

class TGlassButton;
struct TPapyrusIndex;

class TPluginRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // DisplayRole the cell's text, Qt::UserRole the value it sorts by, ForegroundRole the
    // state's colour.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void setReport(TPluginReport report);
    const TPluginReport &report() const { return m_report; }

private:
    TPluginReport m_report;
};

class TPluginsTab : public QWidget
{
    Q_OBJECT
public:
    // `chooseFile` asks the user for a load order file (empty: cancelled).
    explicit TPluginsTab(std::function<QString()> chooseFile, QWidget *parent = nullptr);

    // Fills the tab for `f`, counting script instances from `scripts` when given; the load
    // order is read again, so that a change made in the game's launcher shows. `f` must stay
    // alive until the next show or clear: choosing another load order compares it again.
    void show(const TFOSFile &f, const TPapyrusIndex *scripts);
    void clear();

signals:
    // A double-click on a plugin of the save: the Forms list filtered to `text` is wanted.
    void formsFilterRequested(const QString &text);

private:
    void chooseLoadOrder();
    // Reads the load order and sets the save beside it; `scripts` counts the script instances,
    // without it those of the last show stay.
    void compare(const TPapyrusIndex *scripts);
    void rowActivated(const QModelIndex &index);

    std::function<QString()> m_chooseFile;
    QString m_chosen; // the load order file the user chose; empty: the game's own
    QString m_where;  // what lbLoadOrder says of the load order compared with
    const TFOSFile *m_file = nullptr;
    // The script instances of the last show, by plugin row, to compare again without reading.
    std::vector<std::optional<size_t>> m_scripts;

    QLabel *lbLoadOrder = nullptr;
    QLabel *lbPluginSlots = nullptr;
    TGlassButton *btnLoadOrder = nullptr;
    TPluginRowsModel *m_rows = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    QTableView *lvReportLoadOrder = nullptr;
    int m_sortColumn = -1; // -1: the save's order
    bool m_ascending = true;
};

} // namespace quillmark
