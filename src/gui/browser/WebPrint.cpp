#include "gui/browser/WebPrint.h"

#include "gui/reports/PrintDialogs.h"

#include <QEventLoop>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>
#include <QWebEngineView>

namespace vz::gui {

bool printWebPage(QWebEngineView& view, QPrinter& printer)
{
    // The engine prints asynchronously; the dialogs expect the pages when the call returns.
    QEventLoop loop;
    bool ok = false;
    const auto done = QObject::connect(&view, &QWebEngineView::printFinished, &loop, [&](bool success) {
        ok = success;
        loop.quit();
    });
    // A view that never answers must not hold the window for good.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    view.print(&printer);
    loop.exec();
    QObject::disconnect(done);
    return ok;
}

void printWebView(QWebEngineView& view, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    if (execPrintDialog(dialog))
        printWebPage(view, printer);
}

void previewWebView(QWebEngineView& view, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, parent);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &view,
                     [&view](QPrinter* target) { printWebPage(view, *target); });
    preview.exec();
}

} // namespace vz::gui
