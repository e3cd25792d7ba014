#include "browser/searchpanel.h"

#include "browser/dialogs.h"
#include "browser/editorhost.h"
#include "browser/longwork.h"
#include "browser/structuremodel.h"
#include "browser/structureview.h"
#include "controls/styled/glassimages.h"
#include "controls/styled/tglassbutton.h"
#include "model/structure/treesearch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>

namespace quillmark {

namespace {

// Nodes between two looks at the clock or two progress reports: a few milliseconds of
// walking, so that Break answers at once and the reports cost nothing worth measuring.
constexpr size_t kSearchSlice = 16384;

} // namespace

TSearchPanel::TSearchPanel(TStructureView &view, TStructureModel &tree, TEditorHost &host,
                           TDialogs &dialogs, TLongWork &work, QWidget *parent)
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
    btnSearch =
        CreateGlassButton(this, "Search", giSearch,
                          QRect(edSearch->x() + edSearch->width() + 4, edSearch->y() - 4, 75, 25));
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
    setVisible(isHidden() && treeShown);
    // Typed keys go to the box, not to the tree's own search by first letters.
    if (isVisible())
        edSearch->setFocus(Qt::ShortcutFocusReason);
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

bool TSearchPanel::searchTree(const std::optional<TNodePath> &start, const QString &text)
{
    // Written back once, before the walk: an edit that cannot be written is reported once and
    // keeps the search from running until it is corrected; a hit does not write it again.
    if (!m_host.CommitEditedNode())
        return false;
    // Blanks at either end are part of what is looked for.
    const std::string pattern = ("*" + text + "*").toUpper().toUtf8().toStdString();
    stNotFound->hide();
    const std::unique_ptr<TTreeSearch> search = m_tree.startSearch(start, pattern);
    TTreeSearch::TState state = search ? TTreeSearch::TState::Running : TTreeSearch::TState::Missed;
    {
        // Most searches end well within this; only a longer one is worth a progress display,
        // which flickers for a short one.
        const TWaitCursor wait;
        QElapsedTimer clock;
        clock.start();
        while (state == TTreeSearch::TState::Running && clock.elapsed() < m_quietMs)
            state = search->run(kSearchSlice);
    }
    if (state == TTreeSearch::TState::Running) {
        // The busy window disables the tree and the editor area, which takes the keyboard
        // from them: it goes back where it was.
        const QPointer<QWidget> focus = QApplication::focusWidget();
        m_work.runWithProgress([&](const TProgressEvent &onProgress) {
            while ((state = search->run(kSearchSlice)) == TTreeSearch::TState::Running) {
                bool broken = false;
                onProgress(search->percent(), broken);
                if (broken)
                    return;
            }
        });
        if (focus)
            focus->setFocus(Qt::OtherFocusReason);
        // Broken off, or out of memory, which the window has told: nothing found, nothing to
        // say.
        if (state == TTreeSearch::TState::Running)
            return false;
    }
    if (state == TTreeSearch::TState::Found) {
        m_host.forgetEditedNode();
        m_view.reveal(search->found());
        return true;
    }
    stNotFound->show();
    m_dialogs.playErrorSound();
    return false;
}

} // namespace quillmark
