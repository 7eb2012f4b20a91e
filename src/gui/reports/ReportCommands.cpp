/*
 * Runs the GenerateReport command. It plans the report from its template, fills it in a background
 * job on the job's own database connection, and opens the written file in a report browser. A
 * local event loop waits for the job while the GUI stays responsive, and EscCancels turns Esc into
 * a cancel request for as long as the job runs.
 */
#include "gui/reports/ReportCommands.h"

#include "gui/app/AppContext.h"
#include "gui/app/AppRoutines.h"
#include "gui/app/BusyCursor.h"
#include "gui/app/MessageService.h"
#include "gui/app/frmMain.h"
#include "core/common/Job.h"
#include "core/data/Connections.h"
#include "core/data/DatabaseSource.h"
#include "core/reports/ReportGenerator.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>

#include <optional>

namespace vz::gui {
namespace {

/// While a report is filled, Esc anywhere in the program asks the job to stop.
class EscCancels : public QObject
{
public:
    // The filter is installed on the application, so Esc is caught wherever the focus is; the
    // destructor removes it when the command returns.
    explicit EscCancels(Job& job) : m_job(job) { qApp->installEventFilter(this); }
    ~EscCancels() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_job.cancel();
            // The key press is consumed, so no widget also reacts to Esc.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Job& m_job;
};

} // namespace

void generateReportCommand(AppContext& c, const QVariantMap& args)
{
    reports::ReportRequest request;
    request.zip = args.value(QStringLiteral("zip")).toString();
    request.templateName = args.value(QStringLiteral("template")).toString();
    request.appFolder = c.appFolder;

    reports::ReportOutcome out;
    const auto plan =
        reports::planReport(reports::readTemplate(c.appFolder + QStringLiteral("templates/") + request.templateName),
                            request, c.state.Catalog, c.messages, out);
    // Without a plan the command stops before any job starts.
    if (!plan)
        return;

    // The query and the filling run off the GUI thread on a connection of their own; the window
    // keeps answering meanwhile, and Esc stops the report.
    const data::DatabasePtr db = c.connections.ZipDB;
    std::optional<data::DatabaseSource> source;
    if (db)
        source = c.jobSource(*db);
    BusyCursor busy;
    ValueJob<reports::ReportOutcome> job;
    EscCancels esc(job);
    QEventLoop loop;
    QObject::connect(&job, &Job::finished, &loop, &QEventLoop::quit);
    // The source is captured by value, and the job opens its own connection from it. A failed open
    // becomes a DatabaseError outcome rather than an empty result.
    job.start([plan = *plan, request, source](JobControl& control) -> Result<reports::ReportOutcome> {
        if (!source)
            return reports::produceReport(plan, request, nullptr, control, true);
        auto own = source->open();
        if (!own) {
            reports::ReportOutcome failed;
            failed.kind = reports::ReportOutcome::DatabaseError;
            failed.error = own.error();
            return failed;
        }
        return reports::produceReport(plan, request, own->get(), control, true);
    });
    // The loop runs only while the job is still running, since a finished signal sent before exec
    // would never end it.
    if (job.isRunning())
        loop.exec();
    // With no value, the main window's results text is cleared and the command ends.
    if (!job.value()) {
        frmMain* m = c.mainWindow;
        if (m)
            m->setResultsText(QString());
        return;
    }
    out = std::move(*job.value());
    reports::tellUser(out, request, c.messages);
    if (out.kind != reports::ReportOutcome::Written)
        return;
    frmMain* m = c.mainWindow;
    // If no browser opens for the file, the written file is removed.
    if (!m || !m->openChild(QStringLiteral("frmRptBrowser"), {{QStringLiteral("StartingAddress"), out.filePath}}))
        QFile::remove(out.filePath);
}

} // namespace vz::gui
