#pragma once

// The pages of the whole save, Report and Compare, and where they lead: the Forms list
// filtered to a plugin or type, a plugin's change forms taken out, a jump from a difference
// to its node. A page of the whole save is shown with nothing selected in the tree, the edited
// node committed on the way out.

#include "model/save/fosfile.h"
#include "model/structure/nodetable.h"

#include <QObject>
#include <QString>

class QMenu;
class QModelIndex;

namespace quillmark {

class TComparePage;
class TEditorHost;
class TFormsPage;
class TLongWork;
class TNodePage;
class TReportPage;
class TStructureEdits;
class TStructureView;

class TSavePages : public QObject
{
    Q_OBJECT
public:
    // All given must outlive the object; nothing acts while `work` is busy.
    TSavePages(TFOSFile &file, TStructureView &view, TEditorHost &host, TReportPage &report,
               TComparePage &compare, TFormsPage &forms, TStructureEdits &edits,
               const TLongWork &work, QObject *parent);

    // The "Report" button: what fills the save, on the Report page. When the edited node's
    // page refuses its content, nothing changes.
    void showReport();
    // Reads the save in `fileName` (with the progress display and Break) and lists what it
    // differs in from the open one, as it is now, on the Compare page.
    void compareWithFile(const QString &fileName);
    // Shows the last comparison's page again.
    void showComparison();
    bool hasComparison() const;
    // "Clean scripts…", from the Report or the tree: the Report follows when it is shown.
    void cleanScripts();
    // Adds to the tree's context menu what belongs to `node` (the node under the pointer):
    // "Rename plugin…" on a plugin's name, "Clean scripts…" on the script data's entry and its
    // fields.
    void addNodeActions(QMenu &menu, const QModelIndex &node);

signals:
    // A page of the whole save is now the editor area's page: the area is to be shown.
    void pageShown();

private:
    // Leaves the tree without a selected node, the edited node committed. False when its page
    // refused the content: the node stays selected and edited.
    bool leaveTree();
    void show(TNodePage *page);
    // The Forms list of the whole save, filtered to `text`.
    void showFormsFiltered(const QString &text);
    void stripPlugin(const QByteArray &name);
    void revealDifference(const TNodePath &path, int valueRow);
    bool ready() const;

    TFOSFile &m_file;
    TStructureView &m_view;
    TEditorHost &m_host;
    TReportPage &m_report;
    TComparePage &m_compare;
    TFormsPage &m_forms;
    TStructureEdits &m_edits;
    const TLongWork &m_work;
};

} // namespace quillmark
