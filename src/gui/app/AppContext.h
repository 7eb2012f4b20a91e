#pragma once

#include "core/app/AppState.h"
#include "core/app/RecentZips.h"
#include "core/app/SettingsStore.h"
#include "core/data/Connections.h"

#include <QPointer>

#include <memory>

namespace vz::gui {

class frmMain;

/// What the running program shares between its windows: the application state, the settings
/// store, the kept connections, the recent ZIP list and the main window.
struct AppContext
{
    app::AppState state;
    std::unique_ptr<app::SettingsStore> store;
    data::Connections connections;
    app::RecentZips recent;
    QString appFolder;
    QPointer<frmMain> mainWindow;
    bool errorLog = false; ///< started with /D
};

AppContext& ctx();

/// Settings store of the running program.
app::SettingsStore& settings();

} // namespace vz::gui
