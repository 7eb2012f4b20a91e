#include "gui/app/AppContext.h"

namespace vz::gui {

AppContext& ctx()
{
    static AppContext context;
    return context;
}

app::SettingsStore& settings()
{
    AppContext& c = ctx();
    if (!c.store)
        c.store = std::make_unique<app::SettingsStore>(app::SettingsStore::defaultPath());
    return *c.store;
}

} // namespace vz::gui
