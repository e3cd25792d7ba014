/*
 * Moves the user between the pages of the whole save and the tree. To show a page, the tree's
 * selection is cleared first, which commits the edited node; then the page is filled from the file
 * and made the editor area's current widget. In the other direction, a filter text or a difference
 * ends in a node path that the view reveals. Edits to plugins and scripts are handed to the
 * structure edits, and a Report in view is filled again after they succeed.
 */
#include "edits/savepages.h"

#include "browser/editorhost.h"
#include "browser/longwork.h"
#include "browser/structuremodel.h"
#include "browser/structureview.h"
#include "edits/comparepage.h"
#include "edits/formspage.h"
#include "edits/globaldatapages.h"
#include "edits/pluginrenaming.h"
#include "edits/reportpage.h"
#include "edits/structureedits.h"
#include "model/papyrus/papyrusblock.h"

#include <QMenu>

namespace quillmark {

TSavePages::TSavePages(TFOSFile &file, TStructureView &view, TEditorHost &host,
                       TReportPage &report, TComparePage &compare, TFormsPage &forms,
                       TStructureEdits &edits, const TLongWork &work, QObject *parent)
    : QObject(parent), m_file(file), m_view(view), m_host(host), m_report(report),
      m_compare(compare), m_forms(forms), m_edits(edits), m_work(work)
{
    connect(&m_report, &TReportPage::formsFilterRequested, this, &TSavePages::showFormsFiltered);
    connect(&m_report, &TReportPage::pluginStripRequested, this, &TSavePages::stripPlugin);
    connect(&m_report, &TReportPage::scriptCleanRequested, this, &TSavePages::cleanScripts);
    connect(&m_compare, &TComparePage::nodeRequested, this, &TSavePages::revealDifference);
}

// Also needs a built tree, unlike stripPlugin and showComparison, which test only for running
// work.
bool TSavePages::ready() const
{
    return !m_work.isBusy() && m_view.tree().isBuilt();
}

bool TSavePages::leaveTree()
{
    // Cleared the way a user leaves a node: the edited node is committed on its way out, and a
    // page that refuses its content puts the selection back.
    m_view.selectionModel()->clear();
    // A node still being edited means its page refused, so callers must stop here.
    return !m_host.editedNode();
}

void TSavePages::show(TNodePage *page)
{
    m_host.setCurrentWidget(page);
    emit pageShown();
}

void TSavePages::showReport()
{
    // leaveTree comes last because it changes the selection: a failed earlier test leaves the
    // user's node selected.
    if (!ready() || !HoldsSave(m_file) || !leaveTree())
        return;
    m_report.showReport(m_file);
    show(&m_report);
}

void TSavePages::compareWithFile(const QString &fileName)
{
    // The open save is compared as it is now, its edited node written back.
    if (!ready() || fileName.isEmpty() || !HoldsSave(m_file) || !leaveTree())
        return;
    if (m_compare.compareWith(m_file, fileName))
        showComparison();
}

void TSavePages::showComparison()
{
    if (m_work.isBusy() || !m_compare.hasComparison() || !leaveTree())
        return;
    show(&m_compare);
}

bool TSavePages::hasComparison() const
{
    return m_compare.hasComparison();
}

void TSavePages::showFormsFiltered(const QString &text)
{
    if (!ready())
        return;
    // Filtered before it is shown, so that the list is made once.
    m_forms.setFilter(text);
    m_view.reveal(TNodePath::of({secChangeForms}));
}

void TSavePages::stripPlugin(const QByteArray &name)
{
    if (m_work.isBusy())
        return;
    // The host can be hidden with the Report still its current widget, so both are tested before
    // filling it again.
    if (m_edits.stripPlugin(name.toStdString()) && !m_host.isHidden() &&
        m_host.currentWidget() == &m_report)
        m_report.showReport(m_file);
}

void TSavePages::cleanScripts()
{
    if (!ready())
        return;
    if (m_edits.cleanScripts() && !m_host.isHidden() && m_host.currentWidget() == &m_report)
        m_report.showReport(m_file);
}

void TSavePages::addNodeActions(QMenu &menu, const QModelIndex &node)
{
    if (!ready() || !node.isValid())
        return;
    const TNodePath path = m_view.tree().pathOf(node);
    if (TPluginRenaming::isPluginNode(m_file, path)) {
        menu.addSeparator();
        menu.addAction("Rename plugin…", this,
                       [this, path] {
                           // Tested again because the action runs later than the menu was built,
                           // and work may have begun since.
                           if (ready())
                               m_edits.renamePlugin(path);
                       })
            ->setObjectName("miRenamePlugin");
        return;
    }
    // The section itself has level 1 and no entry position; an entry has level 2 and its fields
    // more, so pos[1] names the entry for both.
    if (path.level < 2 || path.section() != secGlobalData3)
        return;
    const auto entry = size_t(path.pos[1]);
    if (entry >= m_file.GlobalDataTable3.size() ||
        m_file.GlobalDataTable3[entry].Type != kPapyrusEntryType)
        return;
    menu.addSeparator();
    menu.addAction("Clean scripts…", this, &TSavePages::cleanScripts)
        ->setObjectName("miCleanScripts");
}

void TSavePages::revealDifference(const TNodePath &path, int valueRow)
{
    if (!ready())
        return;
    m_view.reveal(path);
    // Looked up after the reveal, which changes the current page; on another kind of page the cast
    // gives null and the row is ignored.
    auto *list = qobject_cast<TGlobalDataPage *>(m_host.currentWidget());
    if (list && valueRow >= 0 && !m_host.isHidden())
        list->selectPayloadRow(valueRow);
}

} // namespace quillmark
