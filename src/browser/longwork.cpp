/*
 * Runs long work on the GUI thread, one piece at a time, and handles events inside the progress
 * callback so the window still responds. Breaking or closing meanwhile only sets flags, since the
 * work is still on the stack; onProgress() passes m_break on to it, and run() carries out a
 * postponed close at the end.
 */
#include "browser/longwork.h"

#include "controls/styled/anchors.h"
#include "controls/styled/glassimages.h"
#include "controls/styled/tglassbutton.h"
#include "controls/styled/tvistaprogressbar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include <new>

namespace quillmark {

TWaitCursor::TWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TWaitCursor::~TWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

TLongWork::TLongWork(QWidget *window, QWidget *area)
    : QObject(window), m_window(window), m_area(area), m_taskbar(CreateTaskbarProgress(window))
{}

TLongWork::~TLongWork() = default;

bool TLongWork::run(const TProgressWork &work, const std::function<void(TEnd)> &whileShown,
                    const std::function<void(TEnd)> &afterwards)
{
    if (m_busy)
        return false;
    // Cleared for each run, or an earlier Break would stop this work at its first report.
    m_break = false;
    m_busy = true;
    emit busyChanged(true);
    showProgress();
    TEnd end = TEnd::Done;
    try {
        work([this](int position, bool &breakFlag) { onProgress(position, breakFlag); });
    } catch (const std::bad_alloc &) {
        end = TEnd::OutOfMemory;
    }
    if (whileShown)
        whileShown(end);
    hideProgress();
    // Cleared before `afterwards`, which may therefore start another run.
    m_busy = false;
    emit busyChanged(false);
    if (afterwards)
        afterwards(end);
    // With m_busy false again, mayClose() now agrees to the close it refused earlier.
    if (m_closeRequested) {
        m_closeRequested = false;
        m_window->close();
    }
    return true;
}

void TLongWork::runWithProgress(const TProgressWork &work)
{
    // The work leaves the model and the tree as they were: nothing to refresh afterwards.
    run(work, [this](TEnd end) {
        if (end == TEnd::OutOfMemory)
            emit outOfMemory();
    });
}

bool TLongWork::mayClose()
{
    if (!m_busy)
        return true;
    // The work is still on the stack below us: stop it and close after.
    m_break = true;
    m_closeRequested = true;
    return false;
}

void TLongWork::showFailure()
{
    m_taskbar->setState(TTaskbarState::Error);
}

void TLongWork::showProgress()
{
    const int w = m_area->width();
    const int h = m_area->height();
    // In an area 400 wide the button starts at 384 and the bar covers 0 to 382, leaving one pixel
    // between them.
    m_breakButton = CreateGlassButton(m_area, "x", giNone, QRect(w - 16, h - 16, 16, 16),
                                      Qt::RightEdge | Qt::BottomEdge);
    connect(m_breakButton, &QPushButton::clicked, this, [this] { requestBreak(); });
    m_breakButton->show();
    m_bar = new TVistaProgressBar(m_area);
    m_bar->setObjectName("pbProgress");
    m_bar->setRange(0, 100);
    m_bar->setPosition(0);
    m_bar->setGeometry(0, h - 16, w - 17, 16);
    SetAnchors(m_bar, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
    m_bar->show();
    m_taskbar->setState(TTaskbarState::Indeterminate);
}

void TLongWork::hideProgress()
{
    // The value goes first because setting one turns the display back to a normal bar.
    m_taskbar->setValue(0, 100);
    m_taskbar->setState(TTaskbarState::NoProgress);
    delete m_breakButton;
    delete m_bar;
}

void TLongWork::onProgress(int position, bool &breakFlag)
{
    if (m_bar) {
        m_bar->setPosition(position);
        m_taskbar->setValue(position, m_bar->maximum());
    }
    // Read before events are handled, so a Break clicked during this call reaches the work at the
    // next report.
    breakFlag = m_break;
    QCoreApplication::processEvents();
}

} // namespace quillmark
