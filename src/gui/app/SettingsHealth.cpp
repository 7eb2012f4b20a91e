/*
 * Reports, once at start, whatever keeps the settings store from being used, and saves the main
 * window's position and the recent ZIP codes at shutdown. checkSettingsStore only informs the
 * user, except for a damaged store, which is set aside and replaced only if the user answers OK.
 * saveAtShutdown first empties the store's list of failed writes, then bounds how long the saves
 * wait for a lock. It then collects the failures of just these saves, logs them, and shows them
 * while the program is interactive.
 */
#include "gui/app/SettingsHealth.h"

#include "gui/app/AppContext.h"
#include "gui/app/MessageService.h"
#include "gui/app/WindowPosition.h"
#include "core/app/ErrorLog.h"
#include "core/app/SettingsStore.h"

#include <QWidget>

namespace vz::gui {
namespace {

// The whole shutdown save waits at most this long for another program's lock.
constexpr int kShutdownWaitMs = 3000;

// Lines of every message here are joined with CR LF; the error log entry turns each of them into a
// space so it stays on one line.
const QString kCrLf = QStringLiteral("\r\n");

} // namespace

void checkSettingsStore(AppContext& c)
{
    app::SettingsStore& store = c.store;
    // A usable store needs no word at all.
    if (store.problem() == app::SettingsStore::Problem::None)
        return;
    if (store.problem() != app::SettingsStore::Problem::Damaged) {
        // In use, read-only or not openable: the user is told, and the program goes on without
        // asking anything.
        c.messages.showMessage(store.problemText(), 2);
        return;
    }
    const QString question = store.problemText() + kCrLf + kCrLf +
                             QStringLiteral("Click OK to keep it under a dated name beside it and start a new "
                                            "settings store, Cancel to run with the default settings without "
                                            "saving any.");
    // Any answer other than OK, Cancel included, keeps the damaged store untouched and runs on the
    // defaults.
    if (c.messages.showMessage(question, 5) != msganswer::Ok)
        return;
    // Setting aside can itself fail; the user is then told why, and the program keeps going on the
    // defaults.
    if (auto aside = store.replaceDamaged(); !aside)
        c.messages.showMessage(QStringLiteral("A new settings store cannot be started: ") + aside.error().description,
                               2);
}

void saveAtShutdown(AppContext& c, QWidget* mainWindow)
{
    app::SettingsStore& store = c.store;
    // Failures left over from earlier writes are dropped here so that only this shutdown's saves
    // are reported.
    store.takeFailedWrites();
    store.limitWaiting(kShutdownWaitMs);
    // A minimized window's geometry is not a place worth restoring, so the stored one is kept.
    if (!mainWindow->isMinimized())
        SaveWindowPosition(c, mainWindow);
    c.recent.SaveRecentZips(c.state, store);
    // The wait bound is reset with -1 once both saves are done, before the failures are read.
    store.limitWaiting(-1);
    const QStringList failed = store.takeFailedWrites();
    if (failed.isEmpty())
        return;
    const QString text = QStringLiteral("Settings could not be saved:") + kCrLf + failed.join(kCrLf);
    // A failed log is told with the rest; there is no further place to put it.
    auto logged = app::appendErrorLog(c.appFolder, QString(text).replace(kCrLf, QStringLiteral(" ")));
    qWarning("vellzip: %s", qPrintable(text));
    // A store that was unusable from the start was told about then.
    if (c.interactive && store.problem() == app::SettingsStore::Problem::None) {
        QString message = text;
        if (!logged)
            message += kCrLf + QStringLiteral("The error log %1ERRORLOG.TXT cannot be written: %2")
                                   .arg(c.appFolder, logged.error().description);
        c.messages.showMessage(message, 2);
    }
}

} // namespace vz::gui
