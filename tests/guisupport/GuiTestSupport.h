#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

class QObject;
class QWidget;

/// Runs act on the modal window named name as soon as it is up. Start-up and commands run
/// events before their dialogs show, so a single-shot timer would fire too early.
void whenModal(QObject* context, const QString& name, std::function<void(QWidget*)> act);

/// Starts the real program on the default data with message boxes recorded; the start-up
/// warning (the default data asks for it) is answered with its check box cleared.
bool startOnDefaultData();

namespace vz::app {
class SettingsStore;
}

// The test's handle on the one program it runs: the context is made on first use from the
// environment the test has set up (as main makes it), and these name its parts.
namespace vz::gui {
struct AppContext;
class FileDialogService;
class MessageService;
class frmMain;

AppContext& ctx();
MessageService& messages();
FileDialogService& fileDialog();
app::SettingsStore& settings();
frmMain* mainWindow();

/// Starts the program with the test's context.
bool Main(const QStringList& arguments);
void SetCurrentZip(const QString& zip);
void AddRecentZip(const QString& zip);
void CloseAllChildren();
bool runCommand(const QString& name, const QVariantMap& args = {});
/// Stands a test's own window or command in for one the program has (or lacks).
void registerWindow(const QString& name, std::function<QWidget*(const QVariantMap& args)> factory);
void registerCommand(const QString& name, std::function<void(const QVariantMap& args)> handler);
} // namespace vz::gui
