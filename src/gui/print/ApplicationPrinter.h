#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace vz::gui {

struct AppContext;

/// The application's printer: one installed printer by device name (empty when none is
/// installed: output goes to PDF files) with its orientation, paper source and print quality in
/// the stored numbers; and the application-wide values as last loaded from the settings key.
/// Every print and preview applies the loaded values anew, so a print dialog's own changes last
/// for that print only.
struct ApplicationPrinter
{
    QString device;
    int orientation = 1; ///< 1 portrait, 2 landscape
    int source = 7;      ///< 7 automatic, 4 manual feed
    int quality = -2;    ///< -1 draft, -2 medium, -4 best, -3 when best was refused

    QString loadedOrientation;
    QString loadedSource;
    QString loadedQuality;
    bool settingsLoaded = false;
};

/// The one process-wide application printer; starts as the system's default printer.
ApplicationPrinter& applicationPrinter();

/// Whether a printer of that device name is installed.
bool printerInstalled(const QString& device);

/// Makes the stored printer the application's printer and loads the stored numbers; a missing
/// key, an empty name or a printer no longer installed only clears the loaded flag.
void LoadPrinterSettings(AppContext& context);
/// Stores the application's printer and its settings when the settings key exists, then loads
/// them again. False when a write was refused (nothing to store is not a failure).
bool SavePrinterSettings(AppContext& context);
/// Sets the application's printer's orientation, paper source and quality from the loaded
/// values; a value the printer refuses is skipped.
void ApplyPrinterSettings();

/// Each setter answers false, changing nothing, when the printer refuses the value.
bool setPrinterOrientation(int orientation);
bool setPrinterSource(int source);
bool setPrinterQuality(int quality);
/// Makes the installed printer of that device name the application's printer; false when none.
bool selectPrinter(const QString& device);

/// Sets a printer up as the application's printer with its settings, for a print or a preview.
void preparePrinter(QPrinter& printer);

/// The system print dialog for the printer (through the report windows' test hook); true on OK.
bool askToPrint(QPrinter& printer, QWidget* parent, const QString& title = {});

/// Whether the printer writes a PDF file rather than printing on a queue.
bool printsToPdfFile(const QPrinter& printer);

} // namespace vz::gui
