#include "gui/app/ChildWindow.h"

#include "core/common/MessageSink.h"
#include "gui/app/WindowPosition.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace vz::gui {

void ChildFrame::close()
{
    if (auto* frame = qobject_cast<QMdiSubWindow*>(m_window->parentWidget()))
        frame->close();
    else
        m_window->close();
}

void ChildFrame::leave()
{
    auto* frame = qobject_cast<QMdiSubWindow*>(m_window->parentWidget());
    if (!frame)
        return;
    m_left = frame->geometry();
    // The frame lets go of the window first, or closing it would close the window too.
    frame->setWidget(nullptr);
    m_window->setParent(nullptr);
    frame->close();
}

void ChildFrame::placeOnShow(AppContext& context, QSize firstSize)
{
    auto* frame = qobject_cast<QMdiSubWindow*>(m_window->parentWidget());
    if (!frame)
        return;
    if (!m_positioned) {
        m_positioned = true;
        // A first-time size that shows the window's contents; a stored position and size replace it.
        if (firstSize.isValid())
            frame->resize(firstSize);
        RestoreWindowPosition(context, m_window);
    } else if (m_left.isValid()) {
        frame->setGeometry(m_left);
        m_left = {};
    }
}

void ChildFrame::activate()
{
    if (auto* frame = qobject_cast<QMdiSubWindow*>(m_window->parentWidget())) {
        if (QMdiArea* area = frame->mdiArea())
            area->setActiveSubWindow(frame);
    }
    m_window->show();
}

void showDatabaseError(MessageSink& messages, const Error& error, int kind)
{
    messages.showMessage(databaseErrorText(error), kind);
}

} // namespace vz::gui
