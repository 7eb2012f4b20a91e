#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QMdiSubWindow;
class QWidget;

namespace vz::gui {

/// Calls back when a child window becomes the active window of the main window's MDI area (and
/// once when it is first shown active, or shown outside the MDI area). The call is queued, so the
/// window events pending at that moment run first. Follows the window into a new frame when it
/// is re-framed.
class ChildActivation : public QObject
{
public:
    ChildActivation(QWidget* window, std::function<void()> onActivate);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void queueIfActive();

    QWidget* m_window;
    std::function<void()> m_onActivate;
    QPointer<QMdiSubWindow> m_frame;
};

} // namespace vz::gui
