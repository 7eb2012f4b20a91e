/*
 * Tests compactDatabase on a master database rebuilt in a fresh temporary folder before each test.
 * init fills and then empties a filler table so the file has free pages, limits its permissions to
 * the owner and creates the workgroup file. A successful run must leave a backup holding the old
 * bytes, no fresh copy, a smaller file and intact rows. A failure or a prior cancel must return a
 * known error number and leave the database bytes unchanged.
 */
#include "TestEnv.h"

#include "core/common/Job.h"
#include "core/data/Compaction.h"
#include "core/data/Connections.h"
#include "core/data/DatabaseSource.h"
#include "core/data/Workgroup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vz;
using namespace vz::data;

namespace {

const QString kUser = QStringLiteral("zevaZiri");
const QString kPassword = QStringLiteral("R#p2Lx9@Qw");

// Returns the whole file, or an empty array when it cannot be opened, so a missing database
// compares equal before and after.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Compaction of the master database: backup, compacted copy, one rename over the old file.
class TestCompaction : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void compactsAndKeepsData();
    void leftoverNewIsRemoved();
    void failureLeavesDatabaseWhole_data();
    void failureLeavesDatabaseWhole();
    void cancelLeavesDatabaseWhole();
    void messages();

private:
    // Compaction derives its backup and fresh paths by appending "save" and "new" directly to this
    // path, as messages checks.
    QString path() const { return m_folder + "vellZipMaster.db"; }
    DatabaseSource source(const QString& password = kPassword) const
    {
        return {path(), kMasterWorkgroup, kUser, password};
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
};

void TestCompaction::init()
{
    // A new folder for every test, so a backup, leftover or blocking folder made by one case never
    // reaches the next.
    m_dir = std::make_unique<QTemporaryDir>();
    m_folder = m_dir->path() + "/";
    auto db = TestEnv::databaseFromSql(path(), TestEnv::fixture("master-small.sql"));
    QVERIFY(db);
    // Free pages for the compaction to reclaim.
    QVERIFY((*db)->exec("CREATE TABLE Filler(x); WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r "
                        "WHERE i < 3000) INSERT INTO Filler SELECT randomblob(300) FROM r; DELETE FROM Filler;"));
    // Releases this handle so that compaction is the only user of the file.
    db->reset();
    // Owner-only read and write, so the permission check after compaction has a known starting
    // point.
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(workgroup::create(m_folder + kMasterWorkgroup, kUser, kPassword));
}

void TestCompaction::compactsAndKeepsData()
{
    const QByteArray before = bytesOf(path());
    QVERIFY(TestEnv::databaseFromSql(path() + "save", "CREATE TABLE t(x);")); // an older backup, replaced

    JobControl control;
    QVERIFY(compactDatabase(source(), control));

    QCOMPARE(bytesOf(path() + "save"), before);
    QVERIFY(!QFileInfo::exists(path() + "new"));
    // About 3000 × 300 = 900,000 bytes of blobs were deleted in init, so reclaiming those free
    // pages must at least halve the file.
    QVERIFY(QFileInfo(path()).size() < before.size() / 2);
    QCOMPARE(QFile::permissions(path()) & 0x7777,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    // The compacted file still opens through the workgroup with the same credentials and passes
    // the engine's integrity check.
    auto db = openSecured(path(), kMasterWorkgroup, kUser, kPassword);
    QVERIFY(db);
    auto rs = (*db)->query("SELECT ZipCode FROM ZipPro ORDER BY ZipCode");
    QVERIFY(rs);
    QCOMPARE(rs->RecordCount(), 4);
    QCOMPARE(rs->rows()[0][0].toString(), QString("00501"));
    auto check = (*db)->query("PRAGMA integrity_check");
    QVERIFY(check);
    QCOMPARE(check->rows()[0][0].toString(), QString("ok"));
}

void TestCompaction::leftoverNewIsRemoved()
{
    // A file at the fresh path stands for a compaction that stopped before its rename; a new run
    // must remove it and still succeed.
    QFile leftover(path() + "new");
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.write("half a database from an interrupted compaction");
    leftover.close();
    JobControl control;
    QVERIFY(compactDatabase(source(), control));
    QVERIFY(!QFileInfo::exists(path() + "new"));
    QVERIFY(Database::open(path()));
}

// Each row names an obstacle set up before the run and the error number compactDatabase must
// report.
void TestCompaction::failureLeavesDatabaseWhole_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<int>("number");
    QTest::newRow("wrong password") << "password" << -23;
    QTest::newRow("backup cannot be written") << "save-folder" << 75;
    QTest::newRow("leftover cannot be removed") << "new-folder" << 75;
    QTest::newRow("no database") << "missing" << -14;
}

void TestCompaction::failureLeavesDatabaseWhole()
{
    QFETCH(QString, obstacle);
    QFETCH(int, number);
    // A non-empty folder at the backup path keeps the backup from being written.
    if (obstacle == "save-folder")
        QVERIFY(QDir().mkpath(path() + "save/inside"));
    if (obstacle == "new-folder")
        QVERIFY(QDir().mkpath(path() + "new/inside"));
    if (obstacle == "missing")
        QVERIFY(QFile::remove(path()));
    // Read after the obstacle is placed; for "missing" this is empty, so the later comparison
    // fails if a non-empty file appears.
    const QByteArray before = bytesOf(path());

    JobControl control;
    const Status status = compactDatabase(source(obstacle == "password" ? "wrong" : kPassword), control);
    QVERIFY(!status);
    QCOMPARE(status.error().number, number);
    QCOMPARE(bytesOf(path()), before);
    // The new-folder obstacle occupies the fresh path itself, so only the other cases can check
    // that nothing is left there.
    if (obstacle != "new-folder")
        QVERIFY(!QFileInfo::exists(path() + "new"));
}

void TestCompaction::cancelLeavesDatabaseWhole()
{
    const QByteArray before = bytesOf(path());
    JobControl control;
    control.cancel();
    const Status status = compactDatabase(source(), control);
    QCOMPARE(status, Status(std::unexpected(jobCancelledError())));
    QCOMPARE(bytesOf(path()), before);
    QVERIFY(!QFileInfo::exists(path() + "new"));
}

void TestCompaction::messages()
{
    QCOMPARE(CompactionFiles::of("/d/vellZipMaster.db").backup, QString("/d/vellZipMaster.dbsave"));
    QCOMPARE(CompactionFiles::of("/d/vellZipMaster.db").fresh, QString("/d/vellZipMaster.dbnew"));
    QCOMPARE(compactionFailureText(Error{75, "Cannot write x: disk full"}),
             QString("Unable to Compact Database at this time.\r\nError 75 Cannot write x: disk full\r\n"
                     "Shutting Down vellZip Manager"));
}

QTEST_GUILESS_MAIN(TestCompaction)
#include "tst_compaction.moc"
