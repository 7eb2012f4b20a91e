/*
 * Builds the shared context with locations first, since appFolder and store read it, then fills
 * the window registry.
 */
#include "gui/app/AppContext.h"

namespace vz::gui {

AppContext::AppContext(app::Locations where)
    : locations(std::move(where)), appFolder(locations.appFolder), store(locations.settingsPath)
{
    registerWindows(windows);
}

} // namespace vz::gui
