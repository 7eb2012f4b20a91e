/*
 * Takes the path of an open connection and opens a fresh connection from it, through the workgroup
 * login when a workgroup file is named.
 */
#include "core/data/DatabaseSource.h"

#include "core/data/Connections.h"

namespace vz::data {

DatabaseSource DatabaseSource::of(const Database& connection, const QString& workgroupName, const QString& user,
                                  const QString& password)
{
    return {connection.path(), workgroupName, user, password};
}

Result<DatabasePtr> DatabaseSource::open() const
{
    if (workgroupName.isEmpty())
        return Database::open(path);
    return openSecured(path, workgroupName, user, password);
}

} // namespace vz::data
