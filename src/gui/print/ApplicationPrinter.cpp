/*
 * Keeps one process-wide printer description and carries settings between the store and Qt
 * printers. LoadPrinterSettings copies the stored strings into the loaded fields.
 * ApplyPrinterSettings turns those strings, through the validating setters, into the working
 * orientation, source and quality. preparePrinter copies the working values onto each QPrinter.
 * SavePrinterSettings writes the working values and loads them again, so the loaded fields follow
 * what the store holds.
 */
#include "gui/print/ApplicationPrinter.h"

#include "core/print/PrinterSettings.h"
#include "core/app/vellRegMgr.h"
#include "gui/app/AppContext.h"
#include "gui/reports/PrintDialogs.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

namespace vz::gui {

namespace {

/// A number as stored, or 0 (which every setter refuses) when the text is not one.
int storedNumber(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

QPrinter::PaperSource paperSource(int source)
{
    // The stored bins count from 1 where Qt's count from 0.
    return source == print::kSourceManual ? QPrinter::Manual : QPrinter::Auto;
}

} // namespace

ApplicationPrinter& applicationPrinter()
{
    // Initialised once, on the first call; the default name is empty when the system has no
    // printer, which preparePrinter then treats as PDF output.
    static ApplicationPrinter printer = [] {
        ApplicationPrinter p;
        p.device = QPrinterInfo::defaultPrinterName();
        return p;
    }();
    return printer;
}

bool printerInstalled(const QString& device)
{
    return !device.isEmpty() && QPrinterInfo::availablePrinterNames().contains(device);
}

void LoadPrinterSettings(AppContext& context)
{
    ApplicationPrinter& p = applicationPrinter();
    const auto stored = print::readStoredPrinter(context.store);
    // On failure the device and the earlier loaded strings are left as they were.
    if (!stored || !printerInstalled(stored->device)) {
        p.settingsLoaded = false;
        return;
    }
    p.device = stored->device;
    p.loadedOrientation = stored->orientation;
    p.loadedSource = stored->source;
    p.loadedQuality = stored->quality;
    p.settingsLoaded = true;
}

bool SavePrinterSettings(AppContext& context)
{
    const ApplicationPrinter& p = applicationPrinter();
    app::vellRegMgr reg(context.store);
    if (!reg.keyExists())
        return true;
    const bool written = print::writeStoredPrinter(context.store, p.device, p.orientation, p.source, p.quality);
    // Loaded again even after a refused write, so the loaded strings match whatever the store now
    // holds.
    LoadPrinterSettings(context);
    return written;
}

void ApplyPrinterSettings()
{
    ApplicationPrinter& p = applicationPrinter();
    (void)setPrinterOrientation(storedNumber(p.loadedOrientation));
    (void)setPrinterSource(storedNumber(p.loadedSource));
    (void)setPrinterQuality(storedNumber(p.loadedQuality));
}

bool setPrinterOrientation(int orientation)
{
    if (orientation != print::kPortrait && orientation != print::kLandscape)
        return false;
    applicationPrinter().orientation = orientation;
    return true;
}

bool setPrinterSource(int source)
{
    if (source != print::kSourceManual && source != print::kSourceAutomatic)
        return false;
    applicationPrinter().source = source;
    return true;
}

bool setPrinterQuality(int quality)
{
    // Quality numbers run downward from draft (-1) to best (-4), so anything outside -4..-1 is
    // refused; -3 passes this check.
    if (quality > print::kQualityDraft || quality < print::kQualityBest)
        return false;
    // A printer refuses a resolution beyond the finest it offers.
    const QList<int> offered = QPrinterInfo::printerInfo(applicationPrinter().device).supportedResolutions();
    // An empty list means the printer reported no resolutions, and the value is then accepted;
    // max_element is only reached on a non-empty list.
    if (!offered.isEmpty() && print::qualityResolution(quality) > *std::max_element(offered.begin(), offered.end()))
        return false;
    applicationPrinter().quality = quality;
    return true;
}

bool selectPrinter(const QString& device)
{
    if (!printerInstalled(device))
        return false;
    applicationPrinter().device = device;
    return true;
}

void preparePrinter(QPrinter& printer)
{
    ApplyPrinterSettings();
    const ApplicationPrinter& p = applicationPrinter();
    // An empty or uninstalled device name sends the output to a PDF file instead of a queue.
    if (printerInstalled(p.device))
        printer.setPrinterName(p.device);
    else
        printer.setOutputFormat(QPrinter::PdfFormat);
    // Any orientation other than landscape prints portrait.
    printer.setPageOrientation(p.orientation == print::kLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPaperSource(paperSource(p.source));
    printer.setResolution(print::qualityResolution(p.quality));
}

bool askToPrint(QPrinter& printer, QWidget* parent, const QString& title)
{
    QPrintDialog dialog(&printer, parent);
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    return execPrintDialog(dialog);
}

bool printsToPdfFile(const QPrinter& printer)
{
    // PDF format alone is not enough: without a file name the printer is not counted as writing
    // one.
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

} // namespace vz::gui
