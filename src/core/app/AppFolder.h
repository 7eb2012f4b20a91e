#pragma once

#include "core/common/Error.h"

#include <QString>

namespace vz::app {

class SettingsStore;

/// The application folder: $VELLZIP_HOME when set, else $XDG_DATA_HOME/vellzip. Always with a
/// trailing "/", so that names can be appended as the program does.
QString applicationFolder();

/// Where the shipped resources (templates, reports, graphics, help) and the built default
/// databases are installed; $VELLZIP_RESOURCE_DIR and $VELLZIP_DEFAULT_DATA_DIR override.
QString resourceFolder();
QString defaultDataFolder();

/// First start: copies the shipped resources into the application folder (never overwriting a
/// file the user has), the default databases into its Data/, and, when the settings key does
/// not exist yet, creates it with the four default database paths.
Status layOutApplicationFolder(const QString& appFolder, SettingsStore& store);

} // namespace vz::app
