#include "browser/nodepage.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

namespace quillmark {

namespace {

// Sits on one edit box and decides about every typed character before the box sees it.
class TTypedCharFilter : public QObject
{
public:
    TTypedCharFilter(QLineEdit *edit, TCharFilter filter) : QObject(edit), m_filter(filter) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->text();
        // Shortcuts such as Ctrl+V carry a control character, and paste is not filtered;
        // Backspace and Enter are control characters as well.
        if (typed.isEmpty() || !typed[0].isPrint() ||
            key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const std::optional<QString> allowed = FilterTypedText(m_filter, typed);
        if (allowed && *allowed == typed)
            return false;
        if (allowed)
            static_cast<QLineEdit *>(watched)->insert(*allowed);
        return true;
    }

private:
    TCharFilter m_filter;
};

// A node's caption without the value it shows: "Player level: 12" is "Player level".
QString NodeName(const QString &caption)
{
    const qsizetype colon = caption.indexOf(':');
    return (colon < 0 ? caption : caption.left(colon)).trimmed();
}

} // namespace

void TNodePage::refuseCommit(const QString &text)
{
    m_refused = true;
    emit message(QMessageBox::Critical, "Error", text);
}

void TNodePage::filterTypedCharacters(QLineEdit *edit, TCharFilter filter)
{
    edit->installEventFilter(new TTypedCharFilter(edit, filter));
}

TNodePage::TNodePage(TEditorPage id, QWidget *parent) : QWidget(parent), m_id(id)
{
    setObjectName(pageName(id));
    setWindowTitle(pageCaption(id));
}

const char *TNodePage::pageName(TEditorPage id)
{
    return id >= 0 && id < kEditorPageCount ? kEditorPages[id].name : "";
}

const char *TNodePage::pageCaption(TEditorPage id)
{
    return id >= 0 && id < kEditorPageCount ? kEditorPages[id].caption : "";
}

void TNodePage::setServices(TDialogs &dialogs, TWorkRunner &runner)
{
    m_dialogs = &dialogs;
    m_runner = &runner;
}

TDialogs &TNodePage::dialogs() const
{
    // A page asks only on a user's command, and every page the user reaches is in a host.
    Q_ASSERT(m_dialogs);
    return *m_dialogs;
}

TWorkRunner &TNodePage::workRunner() const
{
    Q_ASSERT(m_runner);
    return *m_runner;
}

QLineEdit *TNodePage::addLineEdit(const char *name)
{
    // The right margin is the one the box has at the window's initial size (page 762 wide,
    // box 16 + 720).
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 26, 0);
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    layout->addWidget(edit);
    layout->addStretch(1);
    return edit;
}

bool TNodePage::showNode(TFOSFile &, const TNodePath &, const TMyRec &)
{
    return true;
}

std::vector<TNodePath> TNodePage::commitRecorded(TFOSFile &f, const TNodePath &path,
                                                 const TMyRec &rec,
                                                 const std::optional<TNodePath> &shownAt)
{
    const QString name = std::exchange(m_nextCommitName, QString());
    TValueEdit edit;
    edit.Before = !m_unchanged.empty() && m_unchanged.Unit == NodeUnitOf(path)
                      ? std::move(m_unchanged)
                      : TakeNodeUnit(f, path);
    std::vector<TNodePath> changed = commit(f, path, rec);
    edit.After = TakeNodeUnit(f, path);
    m_unchanged = edit.After;
    if (edit.Before.empty() || SameNodeUnit(edit.Before, edit.After))
        return changed;
    edit.Node = shownAt.value_or(path);
    edit.Changed = changed;
    edit.Changed.push_back(path);
    edit.Name = name.isEmpty() ? "Edit " + NodeName(rec.Caption) : name;
    emit valueEdited(edit);
    return changed;
}

std::vector<TNodePath> TNodePage::commit(TFOSFile &, const TNodePath &, const TMyRec &)
{
    return {};
}

} // namespace quillmark
