#include "gui/app/ChildWindow.h"

#include "core/common/Job.h"
#include "core/common/MessageSink.h"
#include "gui/app/AppContext.h"
#include "gui/app/frmMain.h"
#include "gui/app/WindowPosition.h"

#include <QKeyEvent>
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

bool isJobCancelKey(const QKeyEvent& key)
{
    constexpr quint32 kX11Break = 0xff6b;
    return key.key() == Qt::Key_Escape || (key.key() == Qt::Key_Pause && key.modifiers().testFlag(Qt::ControlModifier)) ||
           key.nativeVirtualKey() == kX11Break || key.key() == Qt::Key_Cancel;
}

void showProgressInResults(Job& job, AppContext& context)
{
    // The context outlives every window and job: the connection may hold it.
    QObject::connect(&job, &Job::progressed, &job,
                     [&context](const QString& text) { showInResults(context, text); });
}

void showInResults(AppContext& context, const QString& text)
{
    if (frmMain* main = context.mainWindow)
        main->setResultsText(text);
}

} // namespace vz::gui
