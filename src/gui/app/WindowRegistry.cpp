/*
 * Looks up a window factory or command handler by name in the two hashes filled through addWindow
 * and addCommand, and calls it with the context and the arguments.
 */
#include "gui/app/WindowRegistry.h"

namespace vz::gui {

QWidget* WindowRegistry::create(AppContext& context, const QString& name, const QVariantMap& args) const
{
    const auto it = m_windows.constFind(name);
    // An unregistered name returns nullptr without calling anything; a factory that itself returns
    // nullptr gives the same answer.
    return it == m_windows.cend() ? nullptr : it.value()(context, args);
}

bool WindowRegistry::run(AppContext& context, const QString& name, const QVariantMap& args) const
{
    const auto it = m_commands.constFind(name);
    if (it == m_commands.cend())
        return false;
    it.value()(context, args);
    return true;
}

} // namespace vz::gui
