/*
 * Brings the program up, hands a later start's command line to the running one, and turns SIGTERM
 * and SIGINT into an orderly end. Main runs in a fixed order: settings check, first-start layout,
 * settings load, optional login, splash, main window, databases, printer settings, recent ZIP
 * codes, and finally the shown window. A signal only writes one byte into a socket pair. A
 * notifier in the Qt event loop reads that byte and calls endInOrder, so the ending runs as
 * ordinary event-loop code rather than inside the signal handler.
 */
#include "gui/app/Startup.h"

#include "gui/app/AppContext.h"
#include "gui/app/AppRoutines.h"
#include "gui/app/EndInOrder.h"
#include "gui/app/MessageService.h"
#include "gui/app/SettingsHealth.h"
#include "gui/app/frmLogin.h"
#include "gui/app/frmMain.h"
#include "gui/app/frmSplash.h"
#include "gui/app/WindowRegistry.h"
#include "core/app/AppFolder.h"
#include "core/app/Settings.h"
#include "core/app/vellRegMgr.h"
#include "core/data/Connections.h"

#include <QApplication>
#include <QDir>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace vz::gui {
namespace {

// Index 0 is written by the signal handler, index 1 is read by the notifier; both stay -1 if the
// pair cannot be created.
int g_signalFds[2] = {-1, -1};

void onSignal(int)
{
    // The byte's value does not matter; only its arrival wakes the notifier.
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_signalFds[0], &c, 1);
}

} // namespace

bool Main(AppContext& c, const QStringList& arguments)
{
    // mid(1) skips the program's own path, so "/D" counts only as a real argument, in any letter
    // case.
    c.errorLog = arguments.mid(1).contains(QStringLiteral("/D"), Qt::CaseInsensitive);
    app::SettingsStore& store = c.store;
    checkSettingsStore(c);

    // First start lays out the application folder and the settings key (the installer's part).
    if (!QDir(c.appFolder).exists() || !app::vellRegMgr(store).keyExists()) {
        if (auto ok = app::layOutApplicationFolder(c.locations, store); !ok)
            c.messages.showMessage(ok.error().description, 2);
    }

    app::layOutDataNotes(c.locations);
    app::LoadSettings(c.state, store, c.appFolder);

    // Login comes before the splash and any window, so a cancelled login returns false with
    // nothing built or opened.
    if (c.state.passwordSet()) {
        frmLogin login(c);
        login.exec();
        if (!login.OK())
            return false;
    }

    auto* splash = new frmSplash;
    splash->show();
    // repaint and processEvents draw the splash at once, before the slow probing and database
    // opening below.
    splash->repaint();
    QCoreApplication::processEvents();

    c.state.MapPointAvailable = ProbeMapPoint(c);
    c.state.DbUserId = QStringLiteral("zevaZiri");
    c.state.DbPassword = QStringLiteral("R#p2Lx9@Qw");

    auto* main = new frmMain(c);
    // The main window deletes itself when closed; c.mainWindow keeps only a plain pointer to it.
    main->setAttribute(Qt::WA_DeleteOnClose);
    c.mainWindow = main;

    data::LoadDatabasePaths(c.state, store);
    // Without a readable store the default data still opens, rather than nothing at all.
    if (!store.isOpen())
        app::useDefaultDatabasePaths(c.state, c.appFolder);
    data::OpenDatabases(c.state, c.connections, c.messages);
    c.windows.run(c, QStringLiteral("LoadPrinterSettings"));
    c.recent.LoadRecentZips(c.state, store);

    // The splash goes before the main window is shown, so it never covers it.
    splash->close();
    delete splash;

    main->showCurrentZip(c.state.CurrentZip);
    main->show();
    StartupChecks(c);
    return true;
}

void commandLineFromLaterStart(AppContext& c, const QStringList& arguments)
{
    // A later "/D" can only switch the error log on, never off.
    if (arguments.contains(QStringLiteral("/D"), Qt::CaseInsensitive))
        c.errorLog = true;
    // Before Main has made a main window there is nothing to bring forward.
    if (frmMain* m = c.mainWindow) {
        if (m->isMinimized())
            m->showNormal();
        m->raise();
        m->activateWindow();
    }
}

void installTerminationHandler(AppContext& context)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) != 0)
        return;
    // Parented to qApp, the notifier lives as long as the application.
    auto* notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier, &context] {
        // Disabled first, so that a second signal cannot call endInOrder again.
        notifier->setEnabled(false);
        char c = 0;
        [[maybe_unused]] const auto n = ::read(g_signalFds[1], &c, 1);
        endInOrder(context);
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets system calls that the signal interrupts resume instead of failing.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

} // namespace vz::gui
