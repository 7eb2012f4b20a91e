#pragma once

#include "core/common/Error.h"
#include "core/common/Job.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vz::data {

struct DatabaseSource;

/// The external databases whose data the master database keeps local copies of.
enum class ImportSource { Register, Census };

/// One table an import copies: the link recorded in the master database, the table of the
/// external file it shows, and the local table it replaces.
struct ImportTable
{
    QString linkName;
    QString remoteTable;
    QString localTable;
};

/// The choices of the import window, in their order: the register, then the census.
QStringList importChoices();
/// The source a choice names; nothing for any other text.
std::optional<ImportSource> importSourceOf(const QString& displayName);
/// The tables an import of source copies, in the order they are copied.
std::vector<ImportTable> importTables(ImportSource source);
/// The statements that replace the local copies from the links, in the order they run: for
/// each table its delete and its copy, and for the register the rebuild of ZipSolo after.
QStringList importStatements(ImportSource source);

/// Replaces the local copies of source's tables in the master database from the file at path.
/// Records a link for each table (LinkTable, which stays recorded whatever follows), then runs
/// importStatements() on a connection of its own opened from master, all in one transaction: a
/// failure at any statement, or a cancel request, leaves every local table as it was. Returns
/// the engine's error, jobCancelledError() after a cancel.
///
/// Runs on any thread; touches no state of the program.
Status importDatabase(ImportSource source, const DatabaseSource& master, const QString& path,
                      const JobControl& control);

/// "Invalid Database " + path + CR LF + number + " " + description + CR LF + "Make sure you have
/// the correct database.": how a failed import (or check of the file) is reported.
QString invalidDatabaseText(const QString& path, const Error& error);

} // namespace vz::data
