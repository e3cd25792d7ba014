#pragma once

// A save dropped on the window opens as if chosen with Open: the window accepts a drag that
// carries one (a `.fos` file, by DroppedSave) while no long work runs, and opens it once the
// drop has ended.

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace quillmark {

class TDropOpener : public QObject
{
    Q_OBJECT
public:
    // Watches `window`'s drag and drop events; nothing is accepted while `busy` says so, and a
    // dropped save goes to `open`.
    TDropOpener(QWidget &window, std::function<bool()> busy,
                std::function<void(const QString &)> open);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<bool()> m_busy;
    std::function<void(const QString &)> m_open;
};

} // namespace quillmark
