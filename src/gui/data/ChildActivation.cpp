/*
 * Runs a callback, always queued, when a child window becomes the active MDI subwindow, and on
 * each show when the window is already active or has no subwindow frame. On every Show it
 * re-attaches to the current QMdiSubWindow frame, watching it for gaining the active state, and
 * then queues an immediate check.
 */
#include "gui/data/ChildActivation.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace vz::gui {

ChildActivation::ChildActivation(QWidget* window, std::function<void()> onActivate)
    : QObject(window), m_window(window), m_onActivate(std::move(onActivate))
{
    window->installEventFilter(this);
}

bool ChildActivation::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Show) {
        auto* frame = qobject_cast<QMdiSubWindow*>(m_window->parentWidget());
        // Showing again inside the same frame connects nothing twice.
        if (frame && frame != m_frame) {
            if (m_frame)
                disconnect(m_frame, nullptr, this, nullptr);
            m_frame = frame;
            connect(frame, &QMdiSubWindow::windowStateChanged, this,
                    [this](Qt::WindowStates oldState, Qt::WindowStates newState) {
                        if (!(oldState & Qt::WindowActive) && (newState & Qt::WindowActive))
                            QMetaObject::invokeMethod(this, m_onActivate, Qt::QueuedConnection);
                    });
        } else if (!frame) {
            m_frame = nullptr;
        }
        queueIfActive();
    }
    return QObject::eventFilter(watched, event);
}

void ChildActivation::queueIfActive()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_frame) {
                // Checked again when the queued call runs, since the window may have been put into
                // a subwindow meanwhile.
                if (!qobject_cast<QMdiSubWindow*>(m_window->parentWidget()))
                    m_onActivate();
                return;
            }
            if (m_frame->mdiArea() && m_frame->mdiArea()->activeSubWindow() == m_frame)
                m_onActivate();
        },
        Qt::QueuedConnection);
}

} // namespace vz::gui
