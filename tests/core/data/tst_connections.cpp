/*
 * Tests OpenDatabases and its helpers against master and geography databases and their workgroup
 * files, built in a fresh temporary folder for each test. A RecordingSink stands in for message
 * boxes, so each case can check which texts and styles the user would see, while AppState flags
 * record what opened. Other cases cover openSecured with a bare file name, the demographic row
 * threshold, ColumnCatalog, LinkTable replacing a link, ValidateExternalDb and RecordSet
 * navigation.
 */
#include "TestEnv.h"

#include "core/app/AppState.h"
#include "core/common/MessageSink.h"
#include "core/data/ColumnCatalog.h"
#include "core/data/Connections.h"
#include "core/data/Workgroup.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vz;
using namespace vz::data;

namespace {

// Records each message text and style in order and answers Ok to every box, so OpenDatabases runs
// to its end without waiting for a user.
struct RecordingSink : MessageSink
{
    QStringList texts;
    QList<int> styles;
    int messageBox(const QString& text, const QString&, int style) override
    {
        texts << text;
        styles << style;
        return msganswer::Ok;
    }
};

} // namespace

class TestConnections : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_folder = m_dir->path() + "/";
        QVERIFY(TestEnv::databaseFromSql(m_folder + "master.db", TestEnv::fixture("master-small.sql")));
        QVERIFY(TestEnv::databaseFromSql(m_folder + "geo.db", TestEnv::fixture("geography-small.sql")));
        QVERIFY(workgroup::create(m_folder + kMasterWorkgroup, "zevaZiri", "R#p2Lx9@Qw"));
        QVERIFY(workgroup::create(m_folder + kGeographyWorkgroup, "zevaZiri", "R#p2Lx9@Qw"));
        // AppState is reset so that settings changed by a previous test, such as DefaultZipAction,
        // do not carry over.
        m_state = app::AppState{};
        m_state.DbUserId = "zevaZiri";
        m_state.DbPassword = "R#p2Lx9@Qw";
        m_state.ZipWorkPath = m_folder + "master.db";
        m_state.ZipShapePath = m_folder + "geo.db";
    }

    void opensBoth()
    {
        RecordingSink sink;
        Connections c;
        OpenDatabases(m_state, c, sink);
        QCOMPARE(sink.texts, QStringList());
        QVERIFY(m_state.MasterDbOpened && m_state.GeographyDbOpened);
        QVERIFY(m_state.DemographicAvailable);
        QCOMPARE(m_state.DefaultZipAction, QStringLiteral("details.htm"));
        QVERIFY(c.ZipDB && c.ShapeDB);
    }

    void missingGeographyGivesOneMessage()
    {
        // Only the geography file is missing: the master still opens, and exactly one Information
        // message reports the failure with its error number on the first line.
        m_state.ZipShapePath = m_folder + "nothere.db";
        RecordingSink sink;
        Connections c;
        OpenDatabases(m_state, c, sink);
        QCOMPARE(sink.texts.size(), 1);
        QVERIFY(sink.texts[0].startsWith("The vellZip Manager Geography Database cannot be opened. Error = -14\r\n"));
        QCOMPARE(sink.styles[0], msgstyle::Information);
        QVERIFY(m_state.MasterDbOpened);
        QVERIFY(!m_state.GeographyDbOpened);
    }

    void wrongMasterPathKeepsDefaultAction()
    {
        // A master path in a folder that does not exist fails twice, for the master and for the
        // census data, and the failure must leave the caller's DefaultZipAction as it was.
        m_state.ZipWorkPath = m_folder + "missing/master.db";
        m_state.DefaultZipAction = "None";
        RecordingSink sink;
        Connections c;
        OpenDatabases(m_state, c, sink);
        QCOMPARE(sink.texts.size(), 2);
        QVERIFY(sink.texts[0].startsWith("The vellZip Manager Master DB Database cannot be opened. Error = "));
        QVERIFY(sink.texts[1].startsWith("The zevaZiri ZipCode Census Database cannot be opened. Error = "));
        QCOMPARE(m_state.DefaultZipAction, QStringLiteral("None"));
        QVERIFY(!m_state.MasterDbOpened && !m_state.DemographicAvailable);
    }

    // Each row is one way the workgroup check fails: the workgroup file removed, or a password
    // that differs only in letter case.
    void workgroupFailures_data()
    {
        QTest::addColumn<QString>("workgroupFile");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("number");
        QTest::newRow("missing workgroup file") << QString() << "R#p2Lx9@Qw" << -14;
        QTest::newRow("wrong password") << QString(kMasterWorkgroup) << "r#p2Lx9@Qw" << -23;
    }
    void workgroupFailures()
    {
        QFETCH(QString, workgroupFile);
        QFETCH(QString, password);
        QFETCH(int, number);
        // An empty workgroupFile means the master workgroup file is removed before opening.
        if (workgroupFile.isEmpty())
            QFile::remove(m_folder + kMasterWorkgroup);
        m_state.DbPassword = password;
        RecordingSink sink;
        Connections c;
        OpenDatabases(m_state, c, sink);
        QVERIFY(!m_state.MasterDbOpened);
        // value(0) gives an empty string when no message came, so a silent failure fails the
        // contains check instead of indexing past the end.
        QVERIFY(sink.texts.value(0).contains(QStringLiteral("Error = %1\r\n").arg(number)));
    }

    void pathWithoutFolderUsesWorkingDirectory()
    {
        // The working directory is restored before any check, so a failing check cannot leave it
        // changed for later tests.
        const QString old = QDir::currentPath();
        QDir::setCurrent(m_folder);
        auto db = openSecured("master.db", kMasterWorkgroup, "zevaZiri", "R#p2Lx9@Qw");
        QDir::setCurrent(old);
        QVERIFY(db.has_value());
        // As these two cases show, folderOf keeps the text up to and including the last slash, and
        // gives an empty string when there is none.
        QCOMPARE(folderOf("master.db"), QString());
        QCOMPARE(folderOf("/a/b/c.db"), QStringLiteral("/a/b/"));
    }

    void demographicNeedsTwoRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("available");
        QTest::newRow("one") << 1 << false;
        QTest::newRow("two") << 2 << true;
    }
    void demographicNeedsTwoRows()
    {
        // The table is emptied with the Delete * From form and refilled with rows coded 0 to rows
        // − 1 inside a block, so that handle is released before OpenDatabases opens the file; one
        // row leaves demographics unavailable, two make them available.
        QFETCH(int, rows);
        QFETCH(bool, available);
        {
            auto db = Database::open(m_state.ZipWorkPath);
            QVERIFY(db);
            QVERIFY((*db)->exec(QStringLiteral("Delete * From ZipDemographic")));
            for (int i = 0; i < rows; ++i)
                QVERIFY((*db)->exec(QStringLiteral("INSERT INTO ZipDemographic(ZipCode) VALUES('%1')").arg(i)));
        }
        RecordingSink sink;
        Connections c;
        OpenDatabases(m_state, c, sink);
        QCOMPARE(m_state.DemographicAvailable, available);
    }

    void catalogue()
    {
        auto db = Database::open(m_state.ZipWorkPath);
        QVERIFY(db);
        // FindColumn matches the upper-case name but not the lower-case one, and an entry with an
        // empty Name stands for no match; dropping Household Income makes build fail, so the
        // catalog needs that table.
        auto catalog = ColumnCatalog::build(**db);
        QVERIFY(catalog);
        const ColumnInfo& zip = catalog->FindColumn("ZIPCODE");
        QCOMPARE(zip.TableIndex, qint16(1));
        QCOMPARE(zip.DefinedSize, 5);
        QCOMPARE(catalog->FindColumn("zipcode").Name, QString());
        QCOMPARE(catalog->FindColumn("LANDAREA").TableIndex, qint16(2));
        QCOMPARE(catalog->FindColumn("LATITUDE").Type, adtype::Double);
        QCOMPARE(catalog->entries()[0].Name, QString());

        QVERIFY((*db)->exec("DROP TABLE [Household Income]"));
        QVERIFY(!ColumnCatalog::build(**db).has_value());
    }

    // Linking the same local name twice must replace the first link, so only the second file's
    // single row is seen.
    void linkTableTwiceReplaces()
    {
        QVERIFY(TestEnv::databaseFromSql(m_folder + "reg1.db",
                                         "CREATE TABLE ZipPro(ZipCode VARCHAR(5)); INSERT INTO ZipPro VALUES('11111');"));
        QVERIFY(TestEnv::databaseFromSql(m_folder + "reg2.db",
                                         "CREATE TABLE ZipPro(ZipCode VARCHAR(5)); INSERT INTO ZipPro VALUES('22222');"));
        QVERIFY(LinkTable(m_state, m_state.ZipWorkPath, m_folder + "reg1.db", "ZipPro", "ZipProLnk"));
        QVERIFY(LinkTable(m_state, m_state.ZipWorkPath, m_folder + "reg2.db", "ZipPro", "ZipProLnk"));
        auto db = Database::open(m_state.ZipWorkPath);
        QVERIFY(db);
        auto rs = (*db)->query("Select * From ZipProLnk");
        QVERIFY2(rs, rs ? "" : qPrintable(rs.error().description));
        QCOMPARE(rs->RecordCount(), 1);
        QCOMPARE(rs->value(0, 0).toString(), QStringLiteral("22222"));
        // The import's statements run through the link.
        QVERIFY((*db)->exec("Delete * From ZipPro"));
        QVERIFY((*db)->exec("Insert into ZipPro (ZipCode) Select ZipCode From ZipProLnk;"));
        QCOMPARE((*db)->count("select * from ZipPro").value_or(-1), 1);
    }

    void validateExternal()
    {
        // A census file without ZipHousehold gives one Exclamation message naming the file and the
        // engine's error; the register name and an unknown name both pass for the master file.
        QVERIFY(TestEnv::databaseFromSql(m_folder + "census.db", "CREATE TABLE ZipDemographic(ZipCode VARCHAR(5));"));
        RecordingSink sink;
        QVERIFY(!ValidateExternalDb(kCensusDisplayName, m_folder + "census.db", sink));
        QCOMPARE(sink.texts.size(), 1);
        QVERIFY(sink.texts[0].startsWith("Invalid Database " + m_folder + "census.db\r\n-1 no such table: ZipHousehold"));
        QVERIFY(sink.texts[0].endsWith("\r\nMake sure you have the correct database."));
        QCOMPARE(sink.styles[0], msgstyle::Exclamation);
        QVERIFY(ValidateExternalDb(kRegisterDisplayName, m_state.ZipWorkPath, sink));
        QVERIFY(ValidateExternalDb("anything", m_state.ZipWorkPath, sink));
    }

    void recordSetMoves()
    {
        auto db = Database::open(m_state.ZipWorkPath);
        QVERIFY(db);
        auto rs = (*db)->query("select ZipCode, Latitude, CityName from ZipPro order by ZipCode");
        QVERIFY(rs);
        QCOMPARE(rs->RecordCount(), 4);
        // A fresh record set stands on its first row, with AbsolutePosition counting from 1;
        // moving before it sets bof and moving past the last row sets eof.
        QVERIFY(!rs->bof() && !rs->eof());
        QCOMPARE(rs->AbsolutePosition(), 1);
        rs->MovePrevious();
        QVERIFY(rs->bof());
        rs->MoveLast();
        QCOMPARE(rs->value("zipcode").toString(), QStringLiteral("89502"));
        rs->MoveNext();
        QVERIFY(rs->eof());
        // The second row in ZipCode order has a Null Latitude, kept as an invalid QVariant that
        // FieldText shows as empty text.
        QVERIFY(rs->setAbsolutePosition(2));
        QCOMPARE(rs->value(0).toString(), QStringLiteral("09007"));
        QVERIFY(!rs->value(1).isValid()); // Null kept
        QCOMPARE(rs->field(0).definedSize, 5);
        QCOMPARE(rs->field(1).kind, FieldKind::Numeric);
        QCOMPARE(FieldText(rs->value(1)), QString());

        // A query with no rows is at bof and eof at once, while a query naming unknown tables
        // fails instead of returning an empty set.
        auto empty = (*db)->query("select * from ZipPro where ZipCode = 'x'");
        QVERIFY(empty && empty->bof() && empty->eof());
        QVERIFY(!(*db)->query("select nonsense from nowhere"));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    app::AppState m_state;
};

QTEST_GUILESS_MAIN(TestConnections)
#include "tst_connections.moc"
