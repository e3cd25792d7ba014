/*
 * Runs a caption search over the structure tree from a small panel. Enter, the button and F3 all
 * lead to search(), which takes the selected node as the start and hands over to searchTree. That
 * commits the edited node, asks the tree model for a match and either reveals it in the view or
 * shows the notice of a miss, which stays until the text changes or another walk begins.
 */
#include "browser/searchpanel.h"

#include "browser/dialogs.h"
#include "browser/editorhost.h"
#include "browser/longwork.h"
#include "browser/structuremodel.h"
#include "browser/structureview.h"
#include "controls/styled/glassimages.h"
#include "controls/styled/tglassbutton.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace quillmark {

TSearchPanel::TSearchPanel(TStructureView &view, TStructureModel &tree, TEditorHost &host,
                           TDialogs &dialogs, const TLongWork &work, QWidget *parent)
    : QWidget(parent), m_view(view), m_tree(tree), m_host(host), m_dialogs(dialogs), m_work(work)
{
    setObjectName("pnSearch");
    setFixedHeight(42);
    QPalette searchPal = palette();
    searchPal.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    setPalette(searchPal);
    setAutoFillBackground(true);
    lbSearch = new QLabel("&Search:", this);
    lbSearch->setObjectName("lbSearch");
    lbSearch->move(4, 3);
    lbSearch->adjustSize();
    stNotFound = new QLabel("Not found", this);
    stNotFound->setObjectName("stNotFound");
    // As wide as its caption needs in the font it has, and clear of the label before it.
    stNotFound->move(std::max(47, lbSearch->geometry().right() + 4), 3);
    stNotFound->adjustSize();
    QPalette notFoundPal = stNotFound->palette();
    notFoundPal.setColor(QPalette::WindowText, Qt::red);
    stNotFound->setPalette(notFoundPal);
    stNotFound->hide();
    edSearch = new QLineEdit(this);
    edSearch->setObjectName("edSearch");
    edSearch->setGeometry(4, 19, 106, 19);
    lbSearch->setBuddy(edSearch);
    btnSearch = CreateGlassButton(
        this, "Search", giSearch, QRect(edSearch->x() + edSearch->width() + 4, edSearch->y() - 4, 75, 25));
    // The box starts empty; the textChanged handler below enables the button once the text holds
    // more than blanks.
    btnSearch->setEnabled(false);
    connect(btnSearch, &QPushButton::clicked, this, [this] { search(); });
    connect(edSearch, &QLineEdit::textChanged, this, [this] {
        btnSearch->setEnabled(!edSearch->text().trimmed().isEmpty());
        stNotFound->hide();
    });
    connect(edSearch, &QLineEdit::returnPressed, this, [this] {
        if (!m_work.isBusy() && !edSearch->text().trimmed().isEmpty())
            search();
    });
    QWidget::setTabOrder(edSearch, btnSearch);
    hide();
}

// Moves the box behind `previous`, then the button behind the box; without the second call the
// button would keep its old place in the chain.
void TSearchPanel::followInTabOrder(QWidget *previous)
{
    QWidget::setTabOrder(previous, edSearch);
    QWidget::setTabOrder(edSearch, btnSearch);
}

void TSearchPanel::f3Pressed(bool treeShown)
{
    if (!edSearch->text().trimmed().isEmpty()) {
        search();
        return;
    }
    // Reached only without a text. A panel that is not hidden gets hidden; a hidden one appears
    // only beside a shown tree. isHidden asks for the panel's own state, so a hidden parent makes
    // no difference.
    setVisible(isHidden() && treeShown);
}

void TSearchPanel::search()
{
    // The busy test is needed here because the button and F3 call in without one.
    if (m_work.isBusy() || edSearch->text().trimmed().isEmpty())
        return;
    std::optional<TNodePath> start;
    if (const QModelIndex node = m_view.selectedNode(); node.isValid())
        start = m_tree.pathOf(node);
    searchTree(start, edSearch->text());
}

// "gold" is looked for as "*GOLD*", so it can match anywhere in a caption.
bool TSearchPanel::searchTree(const std::optional<TNodePath> &start, const QString &text)
{
    // Written back once, before the walk: an edit that cannot be written is reported once and
    // keeps the search from running until it is corrected; a hit does not write it again.
    if (!m_host.CommitEditedNode())
        return false;
    const TWaitCursor wait;
    // Blanks at either end are part of what is looked for.
    const std::string pattern = ("*" + text + "*").toUpper().toUtf8().toStdString();
    stNotFound->hide();
    const std::optional<TNodePath> found = m_tree.FindNode(start, pattern);
    if (found) {
        // Comes before reveal, so that moving the selection does not commit the same node a second
        // time.
        m_host.forgetEditedNode();
        m_view.reveal(*found);
        return true;
    }
    stNotFound->show();
    m_dialogs.playErrorSound();
    return false;
}

} // namespace quillmark
