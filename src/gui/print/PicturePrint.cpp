/*
 * Hands a map picture to the frmPrintPreview window: printing uses a fresh, self-deleting
 * instance, and previewing uses the main window's child. Both call the window's method by name
 * through the meta-object system, so a renamed or re-signatured PPrint or PPreview fails only at
 * run time.
 */
#include "gui/print/PicturePrint.h"

#include "gui/app/AppContext.h"
#include "gui/app/frmMain.h"

#include <QImage>
#include <QList>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>

namespace vz::gui {

void printPicture(AppContext& context, QWidget* window, const QImage& picture)
{
    QList<QPointer<QWidget>> busy{window};
    if (context.mainWindow)
        busy << context.mainWindow.data();
    for (QWidget* w : busy)
        w->setCursor(Qt::WaitCursor);
    // Runs on every return, the early one included; QPointer skips windows destroyed during the
    // print.
    const auto restore = qScopeGuard([&busy] {
        for (QWidget* w : busy)
            if (w)
                w->unsetCursor();
    });
    QWidget* printer = context.windows.create(context, QStringLiteral("frmPrintPreview"));
    if (!printer)
        return;
    printer->setAttribute(Qt::WA_DeleteOnClose);
    bool printed = false;
    // The window lives in this thread, so the call runs directly and the print finishes before
    // this returns.
    QMetaObject::invokeMethod(printer, "PPrint", Q_RETURN_ARG(bool, printed), Q_ARG(QImage, picture));
}

void previewPicture(AppContext& context, const QImage& picture)
{
    if (!context.mainWindow)
        return;
    QWidget* preview = context.mainWindow->openChild(QStringLiteral("frmPrintPreview"));
    if (!preview)
        return;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(preview->parentWidget()))
        frame->showNormal();
    QMetaObject::invokeMethod(preview, "PPreview", Q_ARG(QImage, picture));
}

} // namespace vz::gui
