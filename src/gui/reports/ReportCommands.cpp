#include "gui/reports/ReportCommands.h"

#include "gui/app/AppContext.h"
#include "gui/app/AppRoutines.h"
#include "gui/app/BusyCursor.h"
#include "gui/app/MessageService.h"
#include "gui/app/frmMain.h"
#include "core/reports/ReportGenerator.h"

#include <QFile>

#include <optional>

namespace vz::gui {

void generateReportCommand(AppContext& c, const QVariantMap& args)
{
    reports::ReportRequest request;
    request.zip = args.value(QStringLiteral("zip")).toString();
    request.templateName = args.value(QStringLiteral("template")).toString();
    request.appFolder = c.appFolder;
    std::optional<BusyCursor> busy;
    request.onBusy = [&busy] { busy.emplace(); };

    // Hold the connection for the length of the report, even if it is replaced meanwhile.
    const data::DatabasePtr db = c.connections.ZipDB;
    const reports::ReportOutcome out = reports::GenerateReport(request, db.get(), c.state.Catalog, c.messages);
    busy.reset();
    if (out.kind != reports::ReportOutcome::Written)
        return;
    frmMain* m = c.mainWindow;
    if (!m || !m->openChild(QStringLiteral("frmRptBrowser"), {{QStringLiteral("StartingAddress"), out.filePath}}))
        QFile::remove(out.filePath);
}

} // namespace vz::gui

