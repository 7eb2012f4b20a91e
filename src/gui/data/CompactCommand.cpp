/*
 * Closes everything that holds the master database, runs the compaction on a worker job while a
 * local event loop waits for the job's finished signal with the main window disabled, and then
 * either reopens the databases and reports completion or shows the failure text and closes the
 * main window. compactDatabaseCommand ignores its arguments and only forwards to
 * CompactMasterDatabase.
 */
#include "gui/data/CompactCommand.h"

#include "gui/app/AppContext.h"
#include "gui/app/BusyCursor.h"
#include "gui/app/MessageService.h"
#include "gui/app/frmMain.h"
#include "core/common/Job.h"
#include "core/data/Compaction.h"
#include "core/data/Connections.h"
#include "core/data/DatabaseSource.h"

#include <QEventLoop>
#include <QPointer>

#include <optional>

namespace vz::gui {

void CompactMasterDatabase(AppContext& context)
{
    // A QPointer, because the nested event loop below processes events while the job runs; each
    // use checks it first.
    const QPointer<frmMain> main = context.mainWindow;
    // Optional so the busy cursor can be dropped before each message box instead of at the end of
    // the scope.
    std::optional<BusyCursor> busy;
    busy.emplace();
    if (main)
        main->CloseAllChildren();
    if (context.connections.ZipDB)
        context.connections.ZipDB->close();
    context.connections.ZipDB.reset();
    context.state.MasterDbOpened = false;

    // The compaction runs on a worker, the window waits for it: nothing may open the master
    // database meanwhile, so the main window takes no input until it ends.
    const data::DatabaseSource master{context.state.ZipWorkPath, data::kMasterWorkgroup, context.state.DbUserId,
                                      context.state.DbPassword};
    if (main)
        main->setEnabled(false);
    Job job;
    Status outcome;
    QEventLoop loop;
    QObject::connect(&job, &Job::finished, &loop, [&](const Status& status) {
        outcome = status;
        loop.quit();
    });
    // The nested loop is entered only when the job starts; the finished handler stores the outcome
    // and quits the loop.
    if (job.start([master](JobControl& control) { return data::compactDatabase(master, control); }))
        loop.exec();
    if (main)
        main->setEnabled(true);

    // On success the busy cursor still covers the reopening and is dropped only before the
    // completion message.
    if (outcome) {
        data::OpenDatabases(context.state, context.connections, context.messages);
        busy.reset();
        context.messages.showMessage(data::kCompactionCompleted, 1);
        return;
    }
    busy.reset();
    context.messages.showMessage(data::compactionFailureText(outcome.error()), 2);
    if (main)
        main->close();
}

void compactDatabaseCommand(AppContext& context, const QVariantMap&)
{
    CompactMasterDatabase(context);
}

} // namespace vz::gui
