#include "gui/app/EndInOrder.h"

#include "gui/app/AppContext.h"
#include "gui/app/frmMain.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include <cstdio>

namespace vz::gui {
namespace {

/// Watches the application's events until the main window first paints.
class FirstPaintExit : public QObject
{
public:
    explicit FirstPaintExit(AppContext& context)
        : QObject(qApp), m_ctx(context)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !m_ctx.mainWindow || watched != m_ctx.mainWindow.data())
            return false;
        qApp->removeEventFilter(this);
        std::printf("vellzip: main window shown: %s\n", qPrintable(m_ctx.mainWindow->windowTitle()));
        std::fflush(stdout);
        // Not from inside the paint: the end closes windows.
        QTimer::singleShot(0, qApp, [&c = m_ctx] { endInOrder(c); });
        deleteLater();
        return false;
    }

private:
    AppContext& m_ctx;
};

} // namespace

void endInOrder(AppContext& context)
{
    context.interactive = false;
    // Modal windows end first, so nothing is deleted under a running dialog; closing the main
    // window then saves positions and recent codes and closes the databases.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            break;
    }
    QTimer::singleShot(0, qApp, [&context] {
        if (frmMain* m = context.mainWindow)
            m->close();
        QCoreApplication::quit();
    });
}

void exitAfterFirstPaint(AppContext& context)
{
    qApp->installEventFilter(new FirstPaintExit(context));
}

} // namespace vz::gui
