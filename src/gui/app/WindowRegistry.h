#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

class QWidget;

namespace vz::gui {

/// Creates a window from its arguments (table name, where clause, starting address...).
using WindowFactory = std::function<QWidget*(const QVariantMap& args)>;

/// Windows register themselves by their system name ("frmZipFind"), so the main window opens
/// them without including their headers.
bool registerWindow(const QString& name, WindowFactory factory);

/// A new window of that name, or nullptr when no such window is built into the program.
QWidget* createWindow(const QString& name, const QVariantMap& args = {});

bool isWindowAvailable(const QString& name);

/// Commands other features provide to shared routines ("GenerateReport" with "zip" and
/// "template"), registered the same way.
using CommandHandler = std::function<void(const QVariantMap& args)>;
bool registerCommand(const QString& name, CommandHandler handler);
/// Runs a registered command; false when none of that name exists.
bool runCommand(const QString& name, const QVariantMap& args = {});

} // namespace vz::gui

/// Registers a window factory at start; place once in the window's .cpp.
#define VZ_REGISTER_COMMAND(Name, Handler)                                                                           \
    namespace {                                                                                                        \
    const bool vzCommand_##Name = ::vz::gui::registerCommand(QStringLiteral(#Name), Handler);                         \
    }

#define VZ_REGISTER_WINDOW(Name, Factory)                                                                            \
    namespace {                                                                                                        \
    const bool vzRegistered_##Name = ::vz::gui::registerWindow(QStringLiteral(#Name), Factory);                       \
    }
