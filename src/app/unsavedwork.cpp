#include "app/unsavedwork.h"

#include "browser/dialogs.h"
#include "edits/savehistory.h"

#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QShortcut>

namespace quillmark {

TUnsavedWork::TUnsavedWork(QMainWindow &window, QWidget *statusParent, TSaveHistory &history,
                           TDialogs &dialogs, std::function<bool()> save,
                           std::function<bool()> busy)
    : QObject(&window), m_window(window), m_history(history), m_dialogs(dialogs),
      m_save(std::move(save)), m_busy(std::move(busy)), m_emptyTitle(window.windowTitle())
{
    m_label = new QLabel("Modified", statusParent);
    m_label->setObjectName("lbModified");
    m_label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->hide();
    connect(&m_history, &TSaveHistory::modifiedChanged, this, &TUnsavedWork::showModified);

    // Window-wide, so that they reach the tree, the lists and the buttons alike; an edit box
    // and the hex editor claim these keys first for their own undo while they have the focus.
    const auto add = [this](const QKeySequence &keys, bool back) {
        auto *s = new QShortcut(keys, &m_window);
        connect(s, &QShortcut::activated, this, [this, back] {
            if (m_busy())
                return;
            if (back)
                m_history.undo();
            else
                m_history.redo();
        });
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_Z), true);
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), false);
    add(QKeySequence(Qt::CTRL | Qt::Key_Y), false);
}

void TUnsavedWork::showFile(const QString &fileName)
{
    m_fileName = fileName;
    m_window.setWindowTitle(fileName.isEmpty()
                                ? m_emptyTitle
                                : "Quillmark - " + QFileInfo(fileName).fileName() + "[*]");
    showModified(m_history.isModified());
}

void TUnsavedWork::showModified(bool modified)
{
    const bool shown = modified && !m_fileName.isEmpty();
    m_window.setWindowModified(shown);
    m_label->setVisible(shown && !m_statusHidden);
}

void TUnsavedWork::setStatusHidden(bool hidden)
{
    m_statusHidden = hidden;
    showModified(m_history.isModified());
}

bool TUnsavedWork::mayDiscard()
{
    if (m_fileName.isEmpty())
        return true;
    // What the shown page holds counts: a page writes it on leaving, which is now. Content it
    // refuses cannot be written, but it is the user's work all the same.
    const bool refused = !m_history.commitEditedNode();
    if (!refused && !m_history.isModified())
        return true;
    switch (m_dialogs.askSaveChanges(&m_window, QFileInfo(m_fileName).fileName())) {
    case QMessageBox::Save:
        return m_save() && !m_history.isModified();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void TUnsavedWork::addActions(QMenu &menu)
{
    QAction *undo = menu.addAction(m_history.undoText(), this, [this] { m_history.undo(); });
    undo->setObjectName("miUndo");
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    undo->setEnabled(m_history.canUndo());
    QAction *redo = menu.addAction(m_history.redoText(), this, [this] { m_history.redo(); });
    redo->setObjectName("miRedo");
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    redo->setEnabled(m_history.canRedo());
}

} // namespace quillmark
