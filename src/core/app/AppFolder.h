#pragma once

#include "core/common/Error.h"

#include <QString>

class QProcessEnvironment;

namespace vz::app {

struct AppState;
class SettingsStore;

/// Where the program's files are. Folders end in "/", so that names can be appended as the
/// program does. Worked out once at start from the environment and handed to whoever needs it.
struct Locations
{
    QString appFolder;         ///< $VELLZIP_HOME, else $XDG_DATA_HOME/vellzip
    QString settingsPath;      ///< $VELLZIP_SETTINGS, else $XDG_CONFIG_HOME/vellzip/settings.db
    QString resourceFolder;    ///< shipped templates, reports, graphics, help; $VELLZIP_RESOURCE_DIR
    QString defaultDataFolder; ///< built default databases; $VELLZIP_DEFAULT_DATA_DIR

    /// The locations an environment names, with the desktop's defaults for what it leaves out.
    static Locations fromEnvironment(const QProcessEnvironment& env);
};

/// First start: copies the shipped resources into the application folder (never overwriting a
/// file the user has), the default databases into its Data/, and, when the settings key does
/// not exist yet, creates it with the four default database paths.
Status layOutApplicationFolder(const Locations& where, SettingsStore& store);

/// Every start: puts the notes on the default data (DATA-NOTES.md) into the application folder's
/// Data/ when they are missing there, as in a folder laid out before the notes shipped. The
/// table browser points at them when a table is empty for want of a source.
void layOutDataNotes(const Locations& where);

/// The four database paths of the default data in appFolder's Data/, as the first start
/// records them: for a start whose settings store cannot be read.
void useDefaultDatabasePaths(AppState& state, const QString& appFolder);

} // namespace vz::app
