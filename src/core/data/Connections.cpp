/*
 * Opens, links and checks the program's databases. A secured open first logs in through
 * workgroup::login with a workgroup name placed in the database's folder, and only then opens the
 * database. OpenDatabases resets both connections and the three availability flags. It then opens
 * the master and geography databases, builds the column catalogue and reads the demographic and
 * default-ZIP settings. It reports each failure through the MessageSink and carries on. LinkTable
 * stores a row in MSysLinks once the remote table is found. ValidateExternalDb warns about a file
 * that lacks the tables its display name requires.
 */
#include "core/data/Connections.h"

#include "core/data/Workgroup.h"
#include "core/app/AppState.h"
#include "core/app/vellRegMgr.h"
#include "core/common/MessageSink.h"

namespace vz::data {
namespace {

QString openFailure(const QString& displayName, const Error& e)
{
    return QStringLiteral("The ") + displayName + QStringLiteral(" Database cannot be opened. Error = ") +
           QString::number(e.number) + QStringLiteral("\r\n") + e.description;
}

} // namespace

QString folderOf(const QString& path)
{
    // Only '/' is looked for, and the trailing slash is kept: "/d/zip.db" gives "/d/". A bare file
    // name gives an empty text, so the workgroup name is used as it stands.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

Result<DatabasePtr> openSecured(const QString& path, const QString& workgroupName, const QString& user,
                                const QString& password)
{
    // A failed login returns its error without opening the database.
    if (auto ok = workgroup::login(folderOf(path) + workgroupName, user, password); !ok)
        return std::unexpected(ok.error());
    return Database::open(path);
}

// ZipWorkPath and ZipShapePath read here are the paths OpenDatabases opens.
void LoadDatabasePaths(app::AppState& state, app::SettingsStore& store)
{
    app::vellRegMgr reg(store);
    state.ZipShapePath = reg.GetText(QStringLiteral("ZipShape"));
    state.ZipProPath = reg.GetText(QStringLiteral("ZipPro"));
    state.ZipWorkPath = reg.GetText(QStringLiteral("ZipWork"));
    state.ZipDemoPath = reg.GetText(QStringLiteral("ZipDemo"));
}

void OpenDatabases(app::AppState& state, Connections& connections, MessageSink& messages)
{
    // The old connections are released and all flags cleared first, so a failed open below leaves
    // that database marked unavailable rather than keeping the previous one.
    if (connections.ZipDB)
        connections.ZipDB->close();
    connections.ZipDB.reset();
    if (connections.ShapeDB)
        connections.ShapeDB->close();
    connections.ShapeDB.reset();
    state.GeographyDbOpened = false;
    state.MasterDbOpened = false;
    state.DemographicAvailable = false;

    auto report = [&messages](const QString& name, const Error& e) {
        messages.showMessage(openFailure(name, e), 1, msgstyle::OkOnly);
    };

    // Master block: the connection, then the catalogue.
    if (auto db = openSecured(state.ZipWorkPath, kMasterWorkgroup, state.DbUserId, state.DbPassword); !db) {
        report(kMasterDisplayName, db.error());
    } else {
        connections.ZipDB = *db;
        state.MasterDbOpened = true;
        // The catalogue is replaced only when it builds; on failure Catalog keeps its earlier
        // contents and the error is reported under the master name.
        if (auto catalog = ColumnCatalog::build(**db); catalog)
            state.Catalog = std::move(*catalog);
        else
            report(kMasterDisplayName, catalog.error());
    }

    if (auto db = openSecured(state.ZipShapePath, kGeographyWorkgroup, state.DbUserId, state.DbPassword); !db) {
        report(kGeographyDisplayName, db.error());
    } else {
        connections.ShapeDB = *db;
        state.GeographyDbOpened = true;
    }

    // Demographic block: a table with a single row counts as absent.
    if (!connections.ZipDB) {
        report(kCensusDisplayName, connectionUnusableError());
    } else if (auto n = connections.ZipDB->count(QStringLiteral("Select * from ZipDemographic")); !n) {
        report(kCensusDisplayName, n.error());
    } else {
        // A count of 0 or 1 leaves DemographicAvailable false; 2 or more sets it.
        state.DemographicAvailable = *n > 1;
    }

    if (connections.ZipDB) {
        // A failed query or an empty Master table leaves DefaultZipAction unchanged.
        if (auto rs = connections.ZipDB->query(QStringLiteral("Select * from Master")); rs && rs->RecordCount() > 0)
            state.DefaultZipAction = FieldText(rs->value(QStringLiteral("CoZipDefault")));
    }
}

Status LinkTable(const app::AppState& state, const QString& dataSource, const QString& linkSource,
                 const QString& remoteTable, const QString& localName)
{
    auto db = openSecured(dataSource, kMasterWorkgroup, state.DbUserId, state.DbPassword);
    if (!db)
        return std::unexpected(db.error());
    // LocalName compares without case, so "Zip" and "ZIP" name one link.
    if (auto ok = (*db)->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS MSysLinks(LocalName TEXT PRIMARY KEY "
                                             "COLLATE NOCASE, LinkDatasource TEXT NOT NULL, RemoteTable TEXT NOT "
                                             "NULL)"));
        !ok)
        return ok;
    // The old link goes first; it stays gone when the new one cannot be made.
    (void)(*db)->query(QStringLiteral("DELETE FROM MSysLinks WHERE LocalName = ?1"), {localName});
    // The linked file is opened read-only only to confirm the table; the row stores its path()
    // rather than the linkSource text.
    auto remote = Database::open(linkSource, Database::Mode::ReadOnly);
    if (!remote)
        return std::unexpected(remote.error());
    if (!(*remote)->hasTable(remoteTable))
        return fail(-1, QStringLiteral("The database engine cannot find the input table or query "
                                       "'%1'.  Make sure it exists and that its name is spelled correctly.")
                            .arg(remoteTable));
    auto ins = (*db)->query(QStringLiteral("INSERT INTO MSysLinks(LocalName, LinkDatasource, RemoteTable) "
                                           "VALUES(?1, ?2, ?3)"),
                            {localName, (*remote)->path(), remoteTable});
    if (!ins)
        return std::unexpected(ins.error());
    return {};
}

bool ValidateExternalDb(const QString& displayName, const QString& path, MessageSink& messages)
{
    auto check = [&]() -> Status {
        auto db = Database::open(path, Database::Mode::ReadOnly);
        if (!db)
            return std::unexpected(db.error());
        QStringList required;
        // Only the register and census names have required tables; any other name passes once the
        // file opens.
        if (displayName == kRegisterDisplayName)
            required = {QStringLiteral("ZipPro")};
        else if (displayName == kCensusDisplayName)
            required = {QStringLiteral("ZipDemographic"), QStringLiteral("ZipHousehold")};
        for (const QString& table : required) {
            // An empty table still passes: only a failing query rejects the file.
            auto rs = (*db)->count(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(quoteIdentifier(table)));
            if (!rs)
                return std::unexpected(rs.error());
        }
        return {};
    };
    if (auto ok = check(); !ok) {
        // Shown as a warning (kind 2); the caller gets only false.
        messages.showMessage(QStringLiteral("Invalid Database ") + path + QStringLiteral("\r\n") +
                                 QString::number(ok.error().number) + QLatin1Char(' ') + ok.error().description +
                                 QStringLiteral("\r\nMake sure you have the correct database."),
                             2, msgstyle::OkOnly);
        return false;
    }
    return true;
}

} // namespace vz::data
