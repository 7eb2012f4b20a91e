#pragma once

#include "core/data/Database.h"

#include <QString>

namespace vz::data {

/// Where a job opens a connection of its own: a database file and, for a secured one, the
/// workgroup file beside it with the account to log in with. A connection is single-thread, so
/// work on another thread never borrows a window's connection; it opens its own from this.
struct DatabaseSource
{
    QString path;
    QString workgroupName; ///< "Codex.mdw", "ShapeDB.mdw"; empty for a database without one
    QString user;
    QString password;

    /// The file that connection reads, opened as the program opens it (through the workgroup
    /// login when there is one).
    static DatabaseSource of(const Database& connection, const QString& workgroupName, const QString& user,
                             const QString& password);

    /// Opens a new connection; fails as openSecured() or Database::open() do.
    Result<DatabasePtr> open() const;
};

} // namespace vz::data
