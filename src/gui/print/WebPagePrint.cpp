#include "gui/print/WebPagePrint.h"

#include "gui/print/ApplicationPrinter.h"

#include <QEventLoop>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace vz::gui {

bool printWebPage(QWebEngineView& view, QPrinter& printer)
{
    // The engine prints asynchronously; the dialogs expect the pages when the call returns.
    QEventLoop loop;
    bool ok = false;
    auto finished = [&](bool success) {
        ok = success;
        loop.quit();
    };
    // A PDF file gets the page as the engine lays it out for print, text kept as text; a
    // printer gets those same pages rasterised at its resolution.
    const bool toFile = printsToPdfFile(printer);
    const auto done = toFile ? QObject::connect(view.page(), &QWebEnginePage::pdfPrintingFinished, &loop,
                                                [&](const QString&, bool success) { finished(success); })
                             : QObject::connect(&view, &QWebEngineView::printFinished, &loop, finished);
    // A view that never answers must not hold the window for good.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    if (toFile) {
        view.page()->printToPdf(printer.outputFileName(), printer.pageLayout(), printer.pageRanges());
    } else {
        // The view draws each laid-out page (margins included) over the page rectangle of the
        // printer; only a full-page printer puts that rectangle on the paper's corner, where a
        // margin-shifted one pushes the page's right and bottom edges off the paper.
        printer.setFullPage(true);
        view.print(&printer);
    }
    loop.exec();
    QObject::disconnect(done);
    return ok;
}

void printWebView(QWebEngineView& view, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer);
    if (askToPrint(printer, parent))
        printWebPage(view, printer);
}

void previewWebView(QWebEngineView& view, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer);
    QPrintPreviewDialog preview(&printer, parent);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &view,
                     [&view](QPrinter* target) { printWebPage(view, *target); });
    preview.exec();
}

} // namespace vz::gui
