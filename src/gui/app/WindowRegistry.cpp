#include "gui/app/WindowRegistry.h"

#include <QHash>

namespace vz::gui {
namespace {

QHash<QString, WindowFactory>& registry()
{
    static QHash<QString, WindowFactory> factories;
    return factories;
}

QHash<QString, CommandHandler>& commands()
{
    static QHash<QString, CommandHandler> handlers;
    return handlers;
}

} // namespace

bool registerCommand(const QString& name, CommandHandler handler)
{
    commands().insert(name, std::move(handler));
    return true;
}

bool runCommand(const QString& name, const QVariantMap& args)
{
    const auto it = commands().constFind(name);
    if (it == commands().cend())
        return false;
    it.value()(args);
    return true;
}

bool registerWindow(const QString& name, WindowFactory factory)
{
    registry().insert(name, std::move(factory));
    return true;
}

QWidget* createWindow(const QString& name, const QVariantMap& args)
{
    const auto it = registry().constFind(name);
    return it == registry().cend() ? nullptr : it.value()(args);
}

bool isWindowAvailable(const QString& name)
{
    return registry().contains(name);
}

} // namespace vz::gui
