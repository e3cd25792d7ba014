#pragma once

// The window's side of the save's history: the modified mark in the title ("Quillmark -
// name.fos*") and in the status line, the question before unsaved changes would be lost, and
// Undo and Redo from the keys and the context menu.

#include <QObject>
#include <QString>

#include <functional>

class QLabel;
class QMainWindow;
class QMenu;
class QWidget;

namespace quillmark {

class TDialogs;
class TSaveHistory;

class TUnsavedWork : public QObject
{
    Q_OBJECT
public:
    // `save` asks how and where to save and saves: true once the file is written. Nothing
    // acts while `busy` says so. `statusParent` holds the status line's "Modified" (lbModified),
    // which the window places. Everything given must outlive the object.
    TUnsavedWork(QMainWindow &window, QWidget *statusParent, TSaveHistory &history,
                 TDialogs &dialogs, std::function<bool()> save, std::function<bool()> busy);

    // The window now shows the save in `fileName`, or none when it is empty.
    void showFile(const QString &fileName);
    // Whether the open save may be let go of: it has no unsaved change, or the user chose to
    // save it (and it was written) or to discard the changes. False when they cancelled, or
    // the save was cancelled or failed: the save and its changes stay as they are.
    bool mayDiscard();
    // "Undo …" (miUndo) and "Redo …" (miRedo), named after the steps they take.
    void addActions(QMenu &menu);

    QLabel *modifiedLabel() const { return m_label; }
    // While long work runs, its progress display has the status line: the mark makes way.
    void setStatusHidden(bool hidden);

private:
    void showModified(bool modified);

    QMainWindow &m_window;
    TSaveHistory &m_history;
    TDialogs &m_dialogs;
    std::function<bool()> m_save;
    std::function<bool()> m_busy;
    QLabel *m_label = nullptr;
    QString m_fileName;
    QString m_emptyTitle;
    bool m_statusHidden = false;
};

} // namespace quillmark
