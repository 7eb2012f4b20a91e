/*
 * Tests importDatabase, which copies a Register or Census file's tables into the master database
 * through link tables, and the helpers that name the choices, statements and error text. init
 * builds the master from the small fixture with its workgroup, plus a register file and a census
 * file, and fills ZipSolo so that unchanged tables hold real rows. contents and snapshot flatten
 * tables into sorted text, so that a failed or cancelled import can be shown to leave every
 * imported table exactly as before. The last case runs an import as a Job and cancels it during
 * the copy.
 */
#include "TestEnv.h"

#include "core/common/Job.h"
#include "core/data/Connections.h"
#include "core/data/DatabaseImport.h"
#include "core/data/DatabaseSource.h"
#include "core/data/Workgroup.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vz;
using namespace vz::data;

namespace {

const QString kUser = QStringLiteral("zevaZiri");
const QString kPassword = QStringLiteral("R#p2Lx9@Qw");

// Three demographic rows, two with a NULL WaterArea, and two household rows: censusImport counts
// the first table and compares the second with its sorted codes.
const QString kCensusSql = QStringLiteral(
    "CREATE TABLE ZipDemographic (ZipCode VARCHAR(5), Population INTEGER, Density DOUBLE, LandArea DOUBLE, "
    "WaterArea DOUBLE);"
    "INSERT INTO ZipDemographic VALUES ('96161', 16977, 35.2, 186.4, 4.1), ('89509', 34015, 1101.9, 11.9, NULL),"
    " ('89501', 4400, 1900.0, 2.2, NULL);"
    "CREATE TABLE ZipHousehold (ZipCode VARCHAR(5));"
    "INSERT INTO ZipHousehold VALUES ('96161'), ('89509');");

/// Every row of a table in a fixed order, as one text: what "left whole" is checked against.
QString contents(Database& db, const QString& table)
{
    // quoteIdentifier keeps the table name as one name; a failed query returns its error as text,
    // so a missing table still yields a comparable value.
    auto rs = db.query(QStringLiteral("SELECT * FROM %1").arg(quoteIdentifier(table)));
    if (!rs)
        return QStringLiteral("error: ") + rs.error().description;
    QStringList rows;
    for (const auto& row : rs->rows()) {
        QStringList fields;
        // NULL is written as <null> so that it differs from empty text, and rows are sorted below
        // because SELECT * promises no order.
        for (const QVariant& v : row)
            fields << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        rows << fields.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows.join(QLatin1Char('\n'));
}

// Returns the first column of the first row, or -1 when the query fails or returns no rows, so a
// failure never equals a real count.
qint64 rowCount(Database& db, const QString& sql)
{
    auto n = db.query(sql);
    return n && n->RecordCount() > 0 ? n->rows()[0][0].toLongLong() : -1;
}

} // namespace

// The import of a ZipCode Register or Census file into the master database, as the import
// window's job runs it.
class TestDatabaseImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void choicesAndStatements();
    void registerImport();
    void censusImport();
    void failedImportLeavesOldData_data();
    void failedImportLeavesOldData();
    void cancelledImportChangesNothing();

private:
    // The path, workgroup and credentials importDatabase opens the master with.
    DatabaseSource master() const { return {m_folder + "master.db", kMasterWorkgroup, kUser, kPassword}; }
    // Opens the master directly, without the workgroup; gives null when it cannot be opened.
    DatabasePtr openMaster() const
    {
        auto db = Database::open(m_folder + "master.db");
        return db ? *db : nullptr;
    }
    // Every table an import can touch, each headed by its name, so one comparison covers all four.
    QString snapshot() const
    {
        DatabasePtr db = openMaster();
        QString all;
        for (const char* table : {"ZipPro", "ZipSolo", "ZipDemographic", "ZipHousehold"})
            all += QString::fromLatin1(table) + ":\n" + contents(*db, QString::fromLatin1(table)) + "\n";
        return all;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
};

void TestDatabaseImport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_folder = m_dir->path() + "/";
    QVERIFY(TestEnv::databaseFromSql(m_folder + "master.db", TestEnv::fixture("master-small.sql")));
    QVERIFY(workgroup::create(m_folder + kMasterWorkgroup, kUser, kPassword));
    QVERIFY(TestEnv::databaseFromSql(m_folder + "register.db", TestEnv::fixture("import-register.sql")));
    QVERIFY(TestEnv::databaseFromSql(m_folder + "census.db", kCensusSql));
    // ZipSolo as an import would have left it, so that "unchanged" is checked against real rows.
    QVERIFY(openMaster()->exec("INSERT INTO ZipSolo SELECT DISTINCT ZipCode, MajorCity, County, CountyFIPS, State, "
                               "StateFIPS, Latitude, Longitude, AreaCode, TimeZone, DaylightSavings FROM ZipPro"));
}

void TestDatabaseImport::choicesAndStatements()
{
    // The choices are display names in this order; importSourceOf matches them exactly, so a
    // change of letter case finds nothing.
    QCOMPARE(importChoices(), (QStringList{"zevaZiri ZipCode Register", "zevaZiri ZipCode Census"}));
    QCOMPARE(importSourceOf("zevaZiri ZipCode Census"), ImportSource::Census);
    QVERIFY(!importSourceOf("zevaziri ZipCode Census"));
    // Each import deletes a table and refills it from the matching Lnk table; for the register,
    // ZipSolo is then rebuilt from the refreshed ZipPro with DISTINCT over eleven columns.
    QCOMPARE(importStatements(ImportSource::Register),
             (QStringList{"Delete * From ZipPro", "Insert into ZipPro Select * From ZipProLnk;", "Delete * From ZipSolo",
                          "Insert into ZipSolo Select Distinct ZipCode, MajorCity, County, CountyFIPS, State, "
                          "StateFIPS, Latitude, Longitude, AreaCode, TimeZone, DaylightSavings From ZipPro"}));
    QCOMPARE(importStatements(ImportSource::Census),
             (QStringList{"Delete * From ZipDemographic", "Insert into ZipDemographic Select * From ZipDemographicLnk;",
                          "Delete * From ZipHousehold", "Insert into ZipHousehold Select * From ZipHouseholdLnk;"}));
    // The text gives the path, then the error number and description, then the advice, on lines
    // ended by CRLF.
    QCOMPARE(invalidDatabaseText("/d/x.db", Error{-26, "file is not a database"}),
             QString("Invalid Database /d/x.db\r\n-26 file is not a database\r\nMake sure you have the correct database."));
}

void TestDatabaseImport::registerImport()
{
    // Captured first, to show that a register import leaves the census copy alone.
    const QString before = contents(*openMaster(), "ZipDemographic");
    JobControl control;
    QVERIFY(importDatabase(ImportSource::Register, master(), m_folder + "register.db", control));

    DatabasePtr db = openMaster();
    auto remote = Database::open(m_folder + "register.db");
    QVERIFY(remote);
    // ZipPro becomes a copy of the register's rows; contents sorts both sides, so row order is not
    // compared.
    QCOMPARE(contents(*db, "ZipPro"), contents(**remote, "ZipPro"));
    // One row per distinct combination of the eleven columns: the city name variants and the
    // repeated row fold, the second area code and the NULL-only columns do not.
    QCOMPARE(rowCount(*db, "SELECT count(*) FROM ZipSolo"), 5);
    QCOMPARE(rowCount(*db, "SELECT count(*) FROM (SELECT DISTINCT * FROM ZipSolo)"), 5);
    QCOMPARE(rowCount(*db, "SELECT count(*) FROM ZipSolo WHERE ZipCode = '96161'"), 2);
    QCOMPARE(rowCount(*db, "SELECT count(*) FROM ZipSolo WHERE ZipCode = '09007' AND Latitude IS NULL"), 1);
    // IS rather than = makes NULL match NULL, so ZipPro rows with a NULL AreaCode, Latitude or
    // County still find their ZipSolo row; 8 is the expected number of joined pairs.
    QCOMPARE(rowCount(*db, "SELECT count(*) FROM ZipSolo s JOIN ZipPro p ON p.ZipCode = s.ZipCode AND "
                           "p.AreaCode IS s.AreaCode AND p.Latitude IS s.Latitude AND p.County IS s.County"),
             8);
    // The census copies are not touched, and the link stays recorded.
    QCOMPARE(contents(*db, "ZipDemographic"), before);
    QCOMPARE(rowCount(*db, "SELECT count(*) FROM MSysLinks WHERE LocalName = 'ZipProLnk'"), 1);

    // A second import of the same file gives the same tables.
    const QString once = snapshot();
    // Releases this test's connection before the second import; snapshot opens its own.
    db.reset();
    QVERIFY(importDatabase(ImportSource::Register, master(), m_folder + "register.db", control));
    QCOMPARE(snapshot(), once);
}

void TestDatabaseImport::censusImport()
{
    const QString zipBefore = contents(*openMaster(), "ZipPro");
    JobControl control;
    // A census import replaces ZipDemographic and ZipHousehold from the census file's three and
    // two rows and leaves ZipPro as it was.
    QVERIFY(importDatabase(ImportSource::Census, master(), m_folder + "census.db", control));
    DatabasePtr db = openMaster();
    QCOMPARE(rowCount(*db, "SELECT count(*) FROM ZipDemographic"), 3);
    QCOMPARE(contents(*db, "ZipHousehold"), QString("89509\n96161"));
    QCOMPARE(contents(*db, "ZipPro"), zipBefore);
}

// Each row gives the source, the SQL of a file that makes the import fail partway, and text the
// error description must contain.
void TestDatabaseImport::failedImportLeavesOldData_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("fileSql");
    QTest::addColumn<QString>("expected");
    // The register's ZipPro without FacilityCode: the delete has run when the copy fails.
    QTest::newRow("register lacks a column")
        << int(ImportSource::Register)
        << "CREATE TABLE ZipPro (ZipCode, CityName, MajorCity, County, CountyFIPS, State, StateFIPS, Latitude, "
           "Longitude, AreaCode, TimeZone, DaylightSavings, Classification);"
           "INSERT INTO ZipPro VALUES ('96161', 'Truckee', 'Truckee', 'Nevada', '06057', 'CA', '06', 39.3, -120.2, "
           "'530', 8, 'Y', NULL);"
        << "has 14 columns but 13 values were supplied";
    // The census file's first table copies; the second fails, and the first must come back too.
    QTest::newRow("census second table wider")
        << int(ImportSource::Census)
        << "CREATE TABLE ZipDemographic (ZipCode, Population, Density, LandArea, WaterArea);"
           "INSERT INTO ZipDemographic VALUES ('96161', 1, 2, 3, 4);"
           "CREATE TABLE ZipHousehold (ZipCode, Households);"
           "INSERT INTO ZipHousehold VALUES ('96161', 5);"
        << "has 1 columns but 2 values were supplied";
    // A file without the table the import reads from fails with an error naming that table.
    QTest::newRow("register without ZipPro") << int(ImportSource::Register) << "CREATE TABLE Other (x);"
                                             << "cannot find the input table or query 'ZipPro'";
}

void TestDatabaseImport::failedImportLeavesOldData()
{
    QFETCH(int, source);
    QFETCH(QString, fileSql);
    QFETCH(QString, expected);
    // bad.db is made fresh for each row, and the snapshot is taken before the import runs.
    QVERIFY(TestEnv::databaseFromSql(m_folder + "bad.db", fileSql));
    const QString before = snapshot();
    JobControl control;
    const Status status = importDatabase(ImportSource(source), master(), m_folder + "bad.db", control);
    QVERIFY(!status);
    QVERIFY2(status.error().description.contains(expected), qPrintable(status.error().description));
    // Every table matches its snapshot although a delete had already run, so the import's
    // statements must be undone together when one fails.
    QCOMPARE(snapshot(), before);
    // The master database is not left locked: an import of a good file goes through after.
    QVERIFY(importDatabase(ImportSource::Register, master(), m_folder + "register.db", control));
}

void TestDatabaseImport::cancelledImportChangesNothing()
{
    const QString before = snapshot();
    JobControl control;
    // Cancelled before the call: the import returns the cancellation error and writes nothing.
    control.cancel();
    QCOMPARE(importDatabase(ImportSource::Register, master(), m_folder + "register.db", control),
             Status(std::unexpected(jobCancelledError())));
    QCOMPARE(snapshot(), before);

    // A cancel that reaches the job while it copies: the engine stops, the transaction goes back.
    auto big = Database::create(m_folder + "big.db");
    QVERIFY(big);
    QVERIFY((*big)->exec("CREATE TABLE ZipPro AS SELECT * FROM (SELECT 1 AS ZipCode, 2 AS CityName, 3 AS MajorCity, "
                         "4 AS County, 5 AS CountyFIPS, 6 AS State, 7 AS StateFIPS, 8 AS Latitude, 9 AS Longitude, "
                         "10 AS AreaCode, 11 AS TimeZone, 12 AS DaylightSavings, 13 AS Classification, "
                         "14 AS FacilityCode) WHERE 0;"
                         "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 300000) "
                         "INSERT INTO ZipPro SELECT printf('%05d', i), 'City', 'City', 'County', '00000', 'ST', "
                         "'00', i * 1e-4, -i * 1e-4, NULL, 5, 'Y', NULL, NULL FROM r;"));
    // Releases this handle to big.db before the import reads the file.
    big->reset();
    Job job;
    Status outcome;
    // The lambda keeps the Status the job finishes with, for the checks after wait returns.
    connect(&job, &Job::finished, this, [&outcome](const Status& s) { outcome = s; });
    const DatabaseSource source = master();
    const QString file = m_folder + "big.db";
    // source and file are captured by value, so the job holds its own copies rather than
    // references to this test's locals.
    QVERIFY(job.start([source, file](JobControl& c) { return importDatabase(ImportSource::Register, source, file, c); }));
    // 50 ms lets the import get into the copy before the cancel, and wait then allows up to 30
    // seconds for it to stop.
    QTest::qWait(50);
    job.cancel();
    QVERIFY(job.wait(30000));
    // 300,000 rows take far longer than the wait: the engine stops, the transaction goes back.
    QVERIFY(!outcome);
    QCOMPARE(outcome.error(), jobCancelledError());
    QCOMPARE(snapshot(), before);
}

QTEST_GUILESS_MAIN(TestDatabaseImport)
#include "tst_databaseimport.moc"
