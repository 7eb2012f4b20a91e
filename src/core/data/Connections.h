#pragma once

#include "core/data/Database.h"

#include <QString>

namespace vz {
class MessageSink;
}
namespace vz::app {
struct AppState;
class SettingsStore;
} // namespace vz::app

namespace vz::data {

inline const QString kMasterDisplayName = QStringLiteral("vellZip Manager Master DB");
inline const QString kGeographyDisplayName = QStringLiteral("vellZip Manager Geography");
inline const QString kRegisterDisplayName = QStringLiteral("zevaZiri ZipCode Register");
inline const QString kCensusDisplayName = QStringLiteral("zevaZiri ZipCode Census");
inline const QString kMasterWorkgroup = QStringLiteral("Codex.mdw");
inline const QString kGeographyWorkgroup = QStringLiteral("ShapeDB.mdw");

/// The two connections the main window keeps. Windows borrow them (shared ownership, so a window
/// still holding an old connection never dangles when they are replaced).
struct Connections
{
    DatabasePtr ZipDB;
    DatabasePtr ShapeDB;
};

/// Folder of a path: up to and including its last "/"; empty when it has none.
QString folderOf(const QString& path);

/// Opens a secured database: logs in through the workgroup file in the database's folder, then
/// opens the file.
Result<DatabasePtr> openSecured(const QString& path, const QString& workgroupName, const QString& user,
                                const QString& password);

/// Reads the four database paths from the settings key into the state.
void LoadDatabasePaths(app::AppState& state, app::SettingsStore& store);

/// (Re)opens ZipDB and ShapeDB, sets the open flags, DemographicAvailable and DefaultZipAction,
/// and rebuilds the column catalogue. Each failing block shows one message and start-up goes on.
void OpenDatabases(app::AppState& state, Connections& connections, MessageSink& messages);

/// Records in the master database at dataSource a link named localName to remoteTable of the
/// file linkSource, replacing any link of that name.
Status LinkTable(const app::AppState& state, const QString& dataSource, const QString& linkSource,
                 const QString& remoteTable, const QString& localName);

/// Whether path opens and holds the tables displayName requires; warns and answers false if not.
bool ValidateExternalDb(const QString& displayName, const QString& path, MessageSink& messages);

} // namespace vz::data
