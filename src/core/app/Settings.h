#pragma once

#include "core/common/Error.h"

#include <QString>

#include <optional>

namespace vz::data {
class Database;
}

namespace vz::app {

struct AppState;
class SettingsStore;

/// Reads the settings key into the state, in the program's order, each step ignoring its own
/// errors; then makes the application folder the working directory and deletes the report files
/// left over in its Reports/.
void LoadSettings(AppState& state, SettingsStore& store, const QString& appFolder);

/// Subkey of a window's position: the settings key, the trimmed window name, and "\" + the
/// trimmed tag when the tag is not blank.
QString windowPositionKey(const QString& windowName, const QString& tag);

/// A window's stored position in twips; each part is absent when not stored.
struct StoredPosition
{
    std::optional<qint32> left, top, width, height;
};

StoredPosition readWindowPosition(SettingsStore& store, const QString& windowName, const QString& tag);

/// Writes Left and Top, and Width and Height when withSize; all in whole twips.
void writeWindowPosition(SettingsStore& store, const QString& windowName, const QString& tag, qint32 left, qint32 top,
                         qint32 width, qint32 height, bool withSize);

/// The master settings row: CoWarning (Null false) of the first row.
Result<bool> readCoWarning(data::Database& master);

/// Sets CoWarning of the first row; the row must exist.
Status writeCoWarning(data::Database& master, bool warning);

/// Saves the options' master settings: the first row (added when the table is empty) gets
/// CoZipDefault (only when the trimmed text is not empty) and CoWarning (only when given: a
/// value the window could not read is left as stored), in one transaction. Any failure, a
/// refused COMMIT included, is returned and leaves the row as it was.
Status saveMasterSettings(data::Database& master, const QString& coZipDefault, std::optional<bool> coWarning);

/// Text of the start message window for what is missing.
QString startMessageText(bool mapPointAvailable, bool demographicAvailable);

/// Unique empty file "vell*.tmp" in folder (with trailing "/"); empty text on failure.
QString makeTempFileIn(const QString& folder);

} // namespace vz::app
