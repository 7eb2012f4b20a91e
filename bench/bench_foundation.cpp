/*
 * Benchmarks three foundations of the program: settings writes and reads through vellRegMgr,
 * opening the default databases, and start-up until the main window is shown. Each case works in a
 * temporary directory. Start-up redirects the program's home and settings through environment
 * variables before any application context is built, so the real ones are left alone.
 */
#include "Bench.h"

#include "core/app/AppFolder.h"
#include "core/app/AppState.h"
#include "core/app/SettingsStore.h"
#include "core/app/vellRegMgr.h"
#include "core/common/MessageSink.h"
#include "core/data/Connections.h"
#include "gui/app/AppContext.h"
#include "gui/app/MessageService.h"
#include "gui/app/Startup.h"
#include "gui/app/frmMain.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Prints each message instead of showing it and answers 1 to every message box, so nothing waits
// for a user.
struct SilentSink : vz::MessageSink
{
    int messageBox(const QString& text, const QString&, int) override
    {
        std::printf("  message: %s\n", qPrintable(text));
        return 1;
    }
};

void benchSettings()
{
    QTemporaryDir dir;
    // A fresh store in the temporary directory, so every write starts from an empty settings file.
    vz::app::SettingsStore store(dir.path() + "/settings.db");
    vz::app::vellRegMgr reg(store);
    constexpr int kWrites = 2000;
    QElapsedTimer t;
    t.start();
    // 2000 writes cycle over 50 names, so each name is written 40 times.
    for (int i = 0; i < kWrites; ++i)
        reg.SetValue(QStringLiteral("Value%1").arg(i % 50), vz::app::SettingsStore::RegSz, QString::number(i));
    // Converts nanoseconds into microseconds per call.
    const double setUs = t.nsecsElapsed() / 1000.0 / kWrites;
    constexpr int kReads = 20000;
    t.restart();
    qint64 total = 0;
    // 20000 reads over the same 50 names. The lengths are summed so the reads have a use, and only
    // the last digit is printed.
    for (int i = 0; i < kReads; ++i)
        total += reg.GetText(QStringLiteral("Value%1").arg(i % 50)).size();
    const double getUs = t.nsecsElapsed() / 1000.0 / kReads;
    std::printf("SetValue: %.1f us/call (each a durable transaction)\nGetValue: %.1f us/call (%lld)\n", setUs, getUs,
                static_cast<long long>(total % 10));
}

void benchOpenDatabases()
{
    const QString data = benchLocations().defaultDataFolder;
    vz::app::AppState state;
    state.DbUserId = QStringLiteral("zevaZiri");
    state.DbPassword = QStringLiteral("R#p2Lx9@Qw");
    state.ZipWorkPath = data + "vellZipMaster.db";
    state.ZipShapePath = data + "vellZipGeography.db";
    SilentSink sink;
    // One Connections object is reused, so each call opens the databases again into it.
    vz::data::Connections c;
    constexpr int kRuns = 10;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kRuns; ++i)
        vz::data::OpenDatabases(state, c, sink);
    // This figure is the mean of 10 runs, not a median.
    std::printf("OpenDatabases (default data, both logins): %.1f ms\n", t.nsecsElapsed() / 1e6 / kRuns);
}

void benchStartup()
{
    QTemporaryDir dir;
    // Set before benchLocations is called below, so the application context takes the temporary
    // home and settings.
    qputenv("VELLZIP_HOME", (dir.path() + "/home").toUtf8());
    qputenv("VELLZIP_SETTINGS", (dir.path() + "/settings.db").toUtf8());
    // The default data asks for the start-up warning; answer it as soon as it shows.
    QTimer dismiss;
    // Fires about every millisecond while events are processed and accepts whatever modal dialog
    // is active.
    QObject::connect(&dismiss, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->accept();
    });
    dismiss.start(1);
    // First start lays out the application folder; the second is what a user sees every day.
    for (const char* label : {"first start (lays out the application folder)", "start"}) {
        QElapsedTimer t;
        t.start();
        vz::gui::AppContext context(benchLocations());
        context.messages.setRecording(true);
        vz::gui::Main(context, {QStringLiteral("vellzip")});
        // Processing events lets the window be shown before the clock is read.
        QCoreApplication::processEvents();
        std::printf("%s to shown main window: %.1f ms\n", label, t.nsecsElapsed() / 1e6);
        // Closing the window and processing events lets the next pass start without it.
        context.mainWindow->close();
        QCoreApplication::processEvents();
    }
}

} // namespace

// Registers the three cases as settings, opendatabases and startup.
VZ_BENCH(settings, benchSettings)
VZ_BENCH(opendatabases, benchOpenDatabases)
VZ_BENCH(startup, benchStartup)
