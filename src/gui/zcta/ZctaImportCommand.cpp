/*
 * Runs the ZCTA import from the main window. The shared file dialog picks a file, the geography
 * path is checked, and the user confirms. Then ZctaImport::run runs as a ValueJob against sources
 * for the geography and master databases, while a modal progress dialog and a local event loop
 * wait for it to finish. A success or failure message follows; a cancelled import ends without
 * one.
 */
#include "gui/zcta/ZctaImportCommand.h"

#include "gui/app/AppContext.h"
#include "gui/app/ChildWindow.h"
#include "gui/app/FileDialogService.h"
#include "gui/app/MessageService.h"
#include "gui/app/frmMain.h"
#include "core/common/Formats.h"
#include "core/common/Job.h"
#include "core/data/Connections.h"
#include "core/data/DatabaseSource.h"
#include "core/zcta/ZctaImport.h"

#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>

namespace vz::gui {
void importZctaCommand(AppContext& context, const QVariantMap&)
{
    // The file dialog object is shared, so the title, filter, name and extension are all set
    // before ShowOpen, keeping no leftovers from earlier use.
    QWidget* parent = context.mainWindow;
    FileDialogService& dialog = context.files;
    dialog.DialogTitle = QStringLiteral("Import ZIP Area Boundaries");
    dialog.Filter = QStringLiteral("ZCTA Shapefiles (*.zip;*.shp)|*.zip;*.shp");
    dialog.FileName.clear();
    dialog.DefaultExt.clear();
    if (!dialog.ShowOpen(parent))
        return;
    const QString file = dialog.FileName;
    if (fmt::trimBlanks(file).isEmpty())
        return;
    // With no geography path set, failure text is shown before any confirmation is asked for.
    if (fmt::trimBlanks(context.state.ZipShapePath).isEmpty()) {
        context.messages.showMessage(
            zcta::ZctaImport::failureText(file, Error{3709, QStringLiteral("No geography database is set in the options.")}),
            2);
        return;
    }
    // Any answer other than Ok stops here.
    if (context.messages.showMessage(QStringLiteral("Import ZIP area boundaries from ") + file +
                                         QStringLiteral("?\r\nThey replace every boundary in the geography database. "
                                                        " This may take several minutes on slower machines."),
                                     5, msgstyle::OkCancel) != msganswer::Ok)
        return;

    const data::DatabaseSource geography{context.state.ZipShapePath, data::kGeographyWorkgroup,
                                         context.state.DbUserId, context.state.DbPassword};
    const data::DatabaseSource master{context.state.ZipWorkPath, data::kMasterWorkgroup, context.state.DbUserId,
                                      context.state.DbPassword};

    // A range of 0 to 0 shows a busy indicator until a progress report brings a total.
    QProgressDialog progress(QStringLiteral("Importing ZIP area boundaries..."), QStringLiteral("Cancel"), 0, 0,
                             parent);
    progress.setObjectName(QStringLiteral("dlgZctaProgress"));
    progress.setWindowTitle(QStringLiteral("vellZip Manager"));
    progress.setWindowModality(Qt::ApplicationModal);
    // Reaching the maximum neither hides nor resets the dialog, and it appears at once; only the
    // finished signal ends the wait.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);

    ValueJob<zcta::ZctaImportResult> job;
    QEventLoop loop;
    Status outcome;
    // Every report goes to the results pane; only reports with text update the dialog, and only a
    // positive total sets the bar.
    QObject::connect(&job, &Job::progressed, &progress, [&](const QString& text, qint64 done, qint64 total) {
        showInResults(context, text);
        if (text.isEmpty())
            return;
        progress.setLabelText(text);
        if (total > 0) {
            progress.setMaximum(int(total));
            progress.setValue(int(done));
        }
    });
    QObject::connect(&progress, &QProgressDialog::canceled, &job, &Job::cancel);
    // Esc reaches the dialog as a rejection when its shortcut does not fire (no active window).
    QObject::connect(&progress, &QDialog::rejected, &job, &Job::cancel);
    // The status is stored before the loop quits, so it can be read once exec returns.
    QObject::connect(&job, &Job::finished, &loop, [&](const Status& status) {
        outcome = status;
        loop.quit();
    });
    // The file and both sources are captured by value.
    const bool started = job.start([file, geography, master](JobControl& control) {
        return zcta::ZctaImport::run(file, geography, master, control);
    });
    // If the job did not start, the command returns without showing progress or a message.
    if (!started)
        return;
    progress.show();
    loop.exec();
    progress.hide();
    // An empty string clears the results line the progress reports used.
    showInResults(context, QString());

    // Success needs both an ok status and a value. A cancelled job fails with jobCancelledError,
    // and that case shows nothing.
    if (outcome && job.value())
        context.messages.showMessage(zcta::ZctaImport::successText(*job.value()), 1);
    else if (!outcome && outcome.error() != jobCancelledError())
        context.messages.showMessage(zcta::ZctaImport::failureText(file, outcome.error()), 2);
}

} // namespace vz::gui
