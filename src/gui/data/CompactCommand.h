#pragma once

#include <QVariantMap>

namespace vz::gui {

struct AppContext;

/// Compacts the master database (the confirmation is the caller's): every child window closed,
/// the master connection closed, the compaction run as a job while the main window takes no
/// input, then the databases reopened and the completion shown. A failure shows the shutdown
/// message and unloads the main window, which ends the program; the master database is whole
/// either way. Returns once it has ended.
void CompactMasterDatabase(AppContext& context);

/// The registered "CompactDatabase" command.
void compactDatabaseCommand(AppContext& context, const QVariantMap& args);

} // namespace vz::gui
