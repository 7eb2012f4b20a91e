/*
 * Fills the registry with each built window's static create function and each shared command's
 * handler, keyed by the system names that frmMain passes to openChild, run and its table of
 * command needs. Those names are the only link between the main window and these classes, so a
 * name spelt differently here than at the caller leaves that window unopenable and its commands
 * disabled. Windows and commands go into separate hashes, so their order here does not matter.
 */
#include "gui/app/WindowRegistry.h"

#include "gui/areamaps/DlgMap.h"
#include "gui/areamaps/frmDocument.h"
#include "gui/tiger/frmTigerMapper.h"
#include "gui/browser/frmBrowser.h"
#include "gui/data/CompactCommand.h"
#include "gui/data/frmDatabase.h"
#include "gui/data/frmImport.h"
#include "gui/data/frmZipFind.h"
#include "gui/export/frmExportWiz.h"
#include "gui/geo/dlgDistance.h"
#include "gui/print/ApplicationPrinter.h"
#include "gui/print/frmPageSetup.h"
#include "gui/print/frmPrintPreview.h"
#include "gui/reports/ReportCommands.h"
#include "gui/reports/frmReportList.h"
#include "gui/reports/frmRptBrowser.h"
#include "gui/reports/frmRptViewer.h"
#include "gui/zcta/ZctaImportCommand.h"

namespace vz::gui {

// The one place that knows every window: a window built but not listed here cannot be opened,
// and a window listed here but not built does not link.
void registerWindows(WindowRegistry& registry)
{
    // QHash::insert replaces an existing entry, so registering a name twice keeps only the last
    // factory.
    registry.addWindow(QStringLiteral("frmZipFind"), &frmZipFind::create);
    registry.addWindow(QStringLiteral("frmDatabase"), &frmDatabase::create);
    registry.addWindow(QStringLiteral("dlgDistance"), &dlgDistance::create);
    registry.addWindow(QStringLiteral("frmReportList"), &frmReportList::create);
    registry.addWindow(QStringLiteral("frmRptBrowser"), &frmRptBrowser::create);
    registry.addWindow(QStringLiteral("frmRptViewer"), &frmRptViewer::create);
    registry.addWindow(QStringLiteral("frmExportWiz"), &frmExportWiz::create);
    // Commands live in their own hash, so a command may share a name with a window without either
    // hiding the other.
    registry.addCommand(QStringLiteral("GenerateReport"), &generateReportCommand);
    registry.addWindow(QStringLiteral("frmImport"), &frmImport::create);
    registry.addCommand(QStringLiteral("CompactDatabase"), &compactDatabaseCommand);
    registry.addWindow(QStringLiteral("frmBrowser"), &frmBrowser::create);
    registry.addWindow(QStringLiteral("frmPageSetup"), &frmPageSetup::create);
    registry.addWindow(QStringLiteral("frmPrintPreview"), &frmPrintPreview::create);
    registry.addWindow(QStringLiteral("frmDocument"), &frmDocument::create);
    registry.addWindow(QStringLiteral("frmTigerMapper"), &frmTigerMapper::create);
    registry.addWindow(QStringLiteral("DlgMap"), &DlgMap::create);
    registry.addCommand(QStringLiteral("ProbeMapPoint"), &probeAreaMap);
    // LoadPrinterSettings takes only the context, so this lambda adapts it to the CommandHandler
    // signature and ignores the arguments.
    registry.addCommand(QStringLiteral("LoadPrinterSettings"),
                        [](AppContext& c, const QVariantMap&) { LoadPrinterSettings(c); });
    registry.addCommand(QStringLiteral("ImportZcta"), &importZctaCommand);
}

} // namespace vz::gui
