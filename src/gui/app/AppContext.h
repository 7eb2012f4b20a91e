#pragma once

#include "core/app/AppFolder.h"
#include "core/app/AppState.h"
#include "core/app/RecentZips.h"
#include "core/app/SettingsStore.h"
#include "core/data/Connections.h"
#include "core/data/DatabaseSource.h"
#include "gui/app/FileDialogService.h"
#include "gui/app/MessageService.h"
#include "gui/app/WindowRegistry.h"

#include <QPointer>

namespace vz::gui {

class frmMain;

/// What the running program shares between its windows: the application state, the settings
/// store, the kept connections, the recent ZIP list, the message and file dialog services, the
/// window registry and the main window. Made once in main and handed to every window.
struct AppContext
{
    explicit AppContext(app::Locations where);
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    app::Locations locations;
    QString appFolder; ///< locations.appFolder, as the program appends names to it
    app::SettingsStore store;
    app::AppState state;
    data::Connections connections;
    app::RecentZips recent;
    MessageService messages;
    FileDialogService files;
    WindowRegistry windows;
    QPointer<frmMain> mainWindow;
    /// The text box of a child window that asked the ZIP finder for a code; guarded, so a window
    /// closed meanwhile leaves it empty instead of dangling.
    QPointer<QObject> ZipLookupTarget;
    bool errorLog = false; ///< started with /D
    /// False once the desktop session asks the program to end: nobody is there to answer a box.
    bool interactive = true;

    app::SettingsStore& settings() { return store; }
    /// Where a job opens its own connection to the file db reads, logged in as the program is:
    /// through the workgroup beside it (the master one unless told otherwise).
    data::DatabaseSource jobSource(const data::Database& db,
                                   const QString& workgroupName = data::kMasterWorkgroup) const
    {
        return data::DatabaseSource::of(db, workgroupName, state.DbUserId, state.DbPassword);
    }
};

} // namespace vz::gui
