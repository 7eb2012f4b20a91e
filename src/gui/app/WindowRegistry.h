#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <functional>

class QWidget;

namespace vz::gui {

struct AppContext;

/// The windows and shared commands built into the program, by their system names
/// ("frmZipFind", "GenerateReport"), so the main window opens them without including their
/// headers. Filled once at start by registerWindows(); a name not registered is a feature not
/// built yet, and the commands that need it are disabled.
class WindowRegistry
{
public:
    /// Creates a window from its arguments (table name, where clause, starting address...).
    using WindowFactory = std::function<QWidget*(AppContext& context, const QVariantMap& args)>;
    using CommandHandler = std::function<void(AppContext& context, const QVariantMap& args)>;

    void addWindow(const QString& name, WindowFactory factory) { m_windows.insert(name, std::move(factory)); }
    void addCommand(const QString& name, CommandHandler handler) { m_commands.insert(name, std::move(handler)); }

    bool hasWindow(const QString& name) const { return m_windows.contains(name); }
    bool hasCommand(const QString& name) const { return m_commands.contains(name); }

    /// A new window of that name, or nullptr when no such window is built into the program.
    QWidget* create(AppContext& context, const QString& name, const QVariantMap& args = {}) const;
    /// Runs a registered command; false when none of that name exists.
    bool run(AppContext& context, const QString& name, const QVariantMap& args = {}) const;

private:
    QHash<QString, WindowFactory> m_windows;
    QHash<QString, CommandHandler> m_commands;
};

/// Registers every window and shared command of the program, one line each.
void registerWindows(WindowRegistry& registry);

} // namespace vz::gui
