#include "core/data/DatabaseImport.h"

#include "core/data/CancelGuard.h"
#include "core/data/Connections.h"
#include "core/data/DatabaseSource.h"
#include "core/data/Transaction.h"
#include "core/app/AppState.h"

namespace vz::data {
namespace {

const QString kZipSoloRebuild =
    QStringLiteral("Insert into ZipSolo Select Distinct ZipCode, MajorCity, County, CountyFIPS, State, StateFIPS, "
                   "Latitude, Longitude, AreaCode, TimeZone, DaylightSavings From ZipPro");

/// The engine's interrupt after a cancel request is the cancel, not a database fault.
Error reported(const Error& error, const JobControl& control)
{
    return control.cancelled() ? jobCancelledError() : error;
}

} // namespace

QStringList importChoices()
{
    return {kRegisterDisplayName, kCensusDisplayName};
}

std::optional<ImportSource> importSourceOf(const QString& displayName)
{
    if (displayName == kRegisterDisplayName)
        return ImportSource::Register;
    if (displayName == kCensusDisplayName)
        return ImportSource::Census;
    return std::nullopt;
}

std::vector<ImportTable> importTables(ImportSource source)
{
    if (source == ImportSource::Register)
        return {{QStringLiteral("ZipProLnk"), QStringLiteral("ZipPro"), QStringLiteral("ZipPro")}};
    return {{QStringLiteral("ZipDemographicLnk"), QStringLiteral("ZipDemographic"), QStringLiteral("ZipDemographic")},
            {QStringLiteral("ZipHouseholdLnk"), QStringLiteral("ZipHousehold"), QStringLiteral("ZipHousehold")}};
}

QStringList importStatements(ImportSource source)
{
    QStringList statements;
    for (const ImportTable& table : importTables(source)) {
        statements << QStringLiteral("Delete * From ") + table.localTable
                   << QStringLiteral("Insert into ") + table.localTable + QStringLiteral(" Select * From ") +
                          table.linkName + QLatin1Char(';');
    }
    if (source == ImportSource::Register)
        statements << QStringLiteral("Delete * From ZipSolo") << kZipSoloRebuild;
    return statements;
}

Status importDatabase(ImportSource source, const DatabaseSource& master, const QString& path,
                      const JobControl& control)
{
    if (control.cancelled())
        return std::unexpected(jobCancelledError());
    const std::vector<ImportTable> tables = importTables(source);

    // The links are recorded through a connection of LinkTable's own, as the program records
    // them anywhere; they stay recorded whether or not the copy succeeds.
    app::AppState login;
    login.ZipWorkPath = master.path;
    login.DbUserId = master.user;
    login.DbPassword = master.password;
    for (const ImportTable& table : tables) {
        if (auto linked = LinkTable(login, master.path, path, table.remoteTable, table.linkName); !linked)
            return linked;
    }

    auto db = master.open();
    if (!db)
        return std::unexpected(db.error());
    // A file is attached only outside a transaction: every link is made usable before it begins.
    for (const ImportTable& table : tables) {
        auto resolved = (*db)->resolveLink(table.linkName);
        if (!resolved)
            return std::unexpected(resolved.error());
        if (!*resolved)
            return fail(-1, QStringLiteral("The link table %1 is not recorded.").arg(table.linkName));
    }

    // One transaction for the whole import: a failure after a delete must not leave a local
    // table empty or half filled. Deferred, because an immediate one would take the write lock
    // of every attached file too, and two links into one file would then lock each other out.
    auto transaction = Transaction::begin(**db, Transaction::Kind::Deferred);
    if (!transaction)
        return std::unexpected(transaction.error());
    // Made after the transaction, so it is gone before a failure's rollback runs.
    CancelGuard cancel(**db, control);
    for (const QString& statement : importStatements(source)) {
        if (auto ran = (*db)->exec(statement); !ran)
            return std::unexpected(reported(ran.error(), control));
        if (control.cancelled())
            return std::unexpected(jobCancelledError());
    }
    // Past the last statement the import is done: the commit is not to be interrupted.
    cancel.release();
    return transaction->commit();
}

QString invalidDatabaseText(const QString& path, const Error& error)
{
    return QStringLiteral("Invalid Database ") + path + QStringLiteral("\r\n") + QString::number(error.number) +
           QLatin1Char(' ') + error.description + QStringLiteral("\r\nMake sure you have the correct database.");
}

} // namespace vz::data
