#include "TestEnv.h"

#include "core/app/AppState.h"
#include "core/data/Connections.h"
#include "core/data/Database.h"
#include "core/data/FinderQuery.h"
#include "core/data/Transaction.h"
#include "core/data/Workgroup.h"
#include "core/data/ZipLookup.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <sqlite3.h>

using namespace vz;
using namespace vz::data;

namespace {

const char* const kUser = "zevaZiri";
const char* const kPassword = "R#p2Lx9@Qw";

/// A name in the standard double-quoted form, so that the tables are made without the quoter
/// under test.
QString dq(QString name)
{
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QStringList column(const RecordSet& rs, int index)
{
    QStringList out;
    for (int r = 0; r < rs.RecordCount(); ++r)
        out << rs.value(r, index).toString();
    return out;
}

/// Files the connection has attached besides its own.
QStringList attachedFiles(Database& db)
{
    auto rs = db.query(QStringLiteral("SELECT file FROM pragma_database_list WHERE name NOT IN ('main', 'temp')"));
    return rs ? column(*rs, 0) : QStringList{QStringLiteral("error")};
}

} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_folder = m_dir->path() + "/";
        auto db = TestEnv::databaseFromSql(m_folder + "master.db",
                                           "CREATE TABLE Log(Entry TEXT); CREATE TABLE T(x INTEGER);");
        QVERIFY(db);
        m_db = *db;
        QVERIFY(workgroup::create(m_folder + kMasterWorkgroup, kUser, kPassword));
        m_state = app::AppState{};
        m_state.DbUserId = kUser;
        m_state.DbPassword = kPassword;
    }

    void cleanup() { m_db.reset(); }

    // exec: each statement once, in order; the first failure stops the run.
    void execRunsStatementByStatement_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("three statements")
            << "INSERT INTO Log VALUES('a'); INSERT INTO Log VALUES('b');\nINSERT INTO Log VALUES('c')" << true
            << QStringList{"a", "b", "c"};
        QTest::newRow("semicolons inside a text and a comment")
            << "INSERT INTO Log VALUES('x;y'); -- done; INSERT INTO Log VALUES('no')\n" << true << QStringList{"x;y"};
        QTest::newRow("Jet delete in a later statement")
            << "INSERT INTO Log VALUES('gone'); Delete * From Log; INSERT INTO Log VALUES('kept');" << true
            << QStringList{"kept"};
        QTest::newRow("failure keeps the ones before and runs none after")
            << "INSERT INTO Log VALUES('1'); INSERT INTO Nowhere VALUES(2); INSERT INTO Log VALUES('3');" << false
            << QStringList{"1"};
        QTest::newRow("empty statements") << " ;; ; " << true << QStringList{};
    }
    void execRunsStatementByStatement()
    {
        QFETCH(QString, sql);
        QFETCH(bool, ok);
        QFETCH(QStringList, log);
        QCOMPARE(m_db->exec(sql).has_value(), ok);
        auto rs = m_db->query("SELECT Entry FROM Log ORDER BY rowid");
        QVERIFY(rs);
        QCOMPARE(column(*rs, 0), log);
    }

    // query and count take one statement: a second one is refused before anything runs.
    void secondStatementRefused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("ok");
        QTest::newRow("trailing semicolon") << "SELECT x FROM T;" << true;
        QTest::newRow("trailing blanks and semicolons") << "SELECT x FROM T ; ;\n" << true;
        QTest::newRow("trailing comment") << "SELECT x FROM T; -- the end" << true;
        QTest::newRow("second select") << "SELECT x FROM T; SELECT 2" << false;
        QTest::newRow("second statement that would drop") << "SELECT x FROM T; DROP TABLE T" << false;
        QTest::newRow("trailing garbage") << "SELECT x FROM T; garbage" << false;
    }
    void secondStatementRefused()
    {
        QFETCH(QString, sql);
        QFETCH(bool, ok);
        auto rs = m_db->query(sql);
        QCOMPARE(rs.has_value(), ok);
        QCOMPARE(m_db->count(sql).has_value(), ok);
        if (!ok) {
            QCOMPARE(rs.error().description, QStringLiteral("Characters found after end of SQL statement."));
            QVERIFY(rs.error().number < 0);
        }
        QVERIFY(m_db->hasTable("T"));
    }

    // Parameters must match the text's: a missing one would silently compare with Null.
    void parameterCountChecked()
    {
        QVERIFY(m_db->exec("INSERT INTO T VALUES(1), (2)"));
        QCOMPARE(m_db->count("SELECT * FROM T WHERE x = ?1 OR x = ?1", {2}).value_or(-1), 1);
        QVERIFY(!m_db->count("SELECT * FROM T WHERE x = ?1 OR x = ?2", {2}));
        auto extra = m_db->query("SELECT * FROM T", {2});
        QVERIFY(!extra);
        QCOMPARE(extra.error().description, QStringLiteral("The statement takes 0 parameters, not 1."));
    }

    // After a link is attached only the statement that needed it runs again.
    void execAttachesLinkWithoutRepeating()
    {
        makeLink("reg.db", "ZipPro", "ZipProLnk", {"11111", "22222"});
        QVERIFY(m_db->exec("INSERT INTO Log VALUES('before'); INSERT INTO Log SELECT ZipCode FROM ZipProLnk; "
                           "INSERT INTO Log VALUES('after');"));
        auto rs = m_db->query("SELECT Entry FROM Log ORDER BY rowid");
        QVERIFY(rs);
        QCOMPARE(column(*rs, 0), (QStringList{"before", "11111", "22222", "after"}));
    }

    // query and count attach a link through the same path.
    void countAndQueryResolveLinks()
    {
        makeLink("reg.db", "ZipPro", "ZipProLnk", {"11111", "22222"});
        QCOMPARE(m_db->count("Select * from ZipProLnk").value_or(-1), 2);
        auto fresh = Database::open(m_db->path());
        QVERIFY(fresh);
        auto rs = (*fresh)->query("select ZipCode from ZipProLnk where ZipCode = ?1", {"22222"});
        QVERIFY(rs);
        QCOMPARE(rs->RecordCount(), 1);
        QCOMPARE((*fresh)->columns("ZipProLnk").value_or(std::vector<FieldInfo>{}).size(), std::size_t(1));
    }

    // A link that cannot be attached gives a clear error, creates nothing and records nothing.
    void failedLinkResolution()
    {
        makeLink("reg.db", "ZipPro", "ZipProLnk", {"11111"});
        makeLink("other.db", "ZipPro", "NoTableLnk", {"33333"});
        QVERIFY(QFile::remove(m_folder + "reg.db"));
        {
            auto other = Database::open(m_folder + "other.db");
            QVERIFY(other && (*other)->exec("DROP TABLE ZipPro"));
        }

        auto missingFile = m_db->query("Select * from ZipProLnk");
        QVERIFY(!missingFile);
        QVERIFY2(missingFile.error().description.startsWith("The link table ZipProLnk to " + m_folder + "reg.db"),
                 qPrintable(missingFile.error().description));
        QVERIFY(!QFile::exists(m_folder + "reg.db"));

        auto missingTable = m_db->count("Select * from NoTableLnk");
        QVERIFY(!missingTable);
        QVERIFY2(missingTable.error().description.contains("no such table"),
                 qPrintable(missingTable.error().description));
        QCOMPARE(attachedFiles(*m_db), QStringList{});
        QVERIFY(!m_db->exec("INSERT INTO Log SELECT ZipCode FROM ZipProLnk"));

        // Nothing was kept of the failure: once the file is back, the link works.
        makeLink("reg.db", "ZipPro", "ZipProLnk", {"44444"});
        QCOMPARE(m_db->count("Select * from ZipProLnk").value_or(-1), 1);

        // A name that is no link keeps the engine's own error.
        auto none = m_db->query("Select * from Nowhere");
        QVERIFY(!none);
        QCOMPARE(none.error().description, QStringLiteral("no such table: Nowhere"));
    }

    // At the engine's limit of attached files the link used longest ago makes room.
    void attachLimitLetsLeastRecentlyUsedGo()
    {
        makeLink("a.db", "ZipPro", "ALnk", {"1"});
        makeLink("b.db", "ZipPro", "BLnk", {"2"});
        makeLink("c.db", "ZipPro", "CLnk", {"3"});
        sqlite3_limit(m_db->handle(), SQLITE_LIMIT_ATTACHED, 2);
        QCOMPARE(m_db->count("Select * from ALnk").value_or(-1), 1);
        QCOMPARE(m_db->count("Select * from BLnk").value_or(-1), 1);
        QCOMPARE(m_db->count("Select * from ALnk").value_or(-1), 1);
        QCOMPARE(m_db->count("Select * from CLnk").value_or(-1), 1);
        QStringList files = attachedFiles(*m_db);
        files.sort();
        QCOMPARE(files, (QStringList{m_folder + "a.db", m_folder + "c.db"}));
        // Let go and attached again on demand.
        QCOMPARE(m_db->query("Select * from BLnk").value_or(RecordSet{}).value(0, 0).toString(), QStringLiteral("2"));

        // One statement that needs more links than the engine attaches gets a clear error.
        auto all = m_db->query("Select * from ALnk, BLnk, CLnk");
        QVERIFY(!all);
        QVERIFY2(all.error().description.contains("no more than 2 linked files can be open at once"),
                 qPrintable(all.error().description));
    }

    // A link replaced through another connection is followed at the next statement.
    void linkReplacedElsewhereIsFollowed()
    {
        makeLink("a.db", "ZipPro", "ZipProLnk", {"11111"});
        QCOMPARE(m_db->query("Select ZipCode from ZipProLnk").value_or(RecordSet{}).value(0, 0).toString(),
                 QStringLiteral("11111"));
        makeLink("b.db", "ZipPro", "ZipProLnk", {"22222"});
        QCOMPARE(m_db->query("Select ZipCode from ZipProLnk").value_or(RecordSet{}).value(0, 0).toString(),
                 QStringLiteral("22222"));
        QVERIFY(m_db->exec("Delete * From Log; Insert into Log Select ZipCode From ZipProLnk;"));
        QCOMPARE(m_db->query("Select Entry from Log").value_or(RecordSet{}).value(0, 0).toString(),
                 QStringLiteral("22222"));
    }

    // Every name a table may hold reaches the engine as that one name, wherever it is put into SQL.
    void oddNames_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::newRow("closing bracket") << "Odd]Table" << "Zip]Code";
        QTest::newRow("brackets both ways") << "[Odd] Table" << "[x]";
        QTest::newRow("apostrophe") << "O'Neil's" << "it's";
        QTest::newRow("double quote") << "Say \"Hi\"" << "a\"b";
        QTest::newRow("semicolon") << "Semi;colon" << "x; DROP TABLE T";
        QTest::newRow("backtick and bracket") << "Back`tick]" << "`]`";
        QTest::newRow("blank inside") << "Household Income" << "Median Income";
    }
    void oddNames()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE %1(%2 VARCHAR(5), Rank INTEGER); "
                                          "INSERT INTO %1 VALUES('b', 2), ('a', 3), ('c', 1);")
                               .arg(dq(table), dq(field))));

        // The table browser, with and without a WHERE clause, sorted by the odd column both ways.
        const QString browse = browserSql(" " + table + " ", QString());
        auto all = m_db->query(browse);
        QVERIFY2(all, qPrintable(browse + " -> " + (all ? QString() : all.error().description)));
        QCOMPARE(all->RecordCount(), 3);
        auto up = m_db->query(browse + orderByColumn(field));
        QVERIFY2(up, qPrintable(up ? QString() : up.error().description));
        QCOMPARE(column(*up, 0), (QStringList{"a", "b", "c"}));
        auto down = m_db->query(browserSql(table, " where Rank > 1") + orderByColumn(" " + field, "Desc"));
        QVERIFY(down);
        QCOMPARE(column(*down, 0), (QStringList{"b", "a"}));

        // The report viewer's table and an export's field list.
        QCOMPARE(m_db->count("Select * From " + SqlBracket(table)).value_or(-1), 3);
        auto fields = m_db->query("Select " + SqlBracket(field) + ", [Rank] from " + SqlBracket(table));
        QVERIFY(fields);
        QCOMPARE(fields->field(0).name, field);
        QCOMPARE(fields->field(0).definedSize, 5);

        // A misspelt name is an error, never a text constant.
        QVERIFY(!m_db->query(browse + orderByColumn(field + "x")));
        QVERIFY(m_db->hasTable("T"));
    }

    // A transaction that ends without commit rolls back; a refused COMMIT is reported and rolled back.
    void transactions()
    {
        {
            auto tx = Transaction::begin(*m_db);
            QVERIFY(tx);
            QVERIFY(m_db->exec("INSERT INTO T VALUES(1)"));
            QVERIFY(!Transaction::begin(*m_db));
        }
        QVERIFY(!m_db->inTransaction());
        QCOMPARE(m_db->count("SELECT * FROM T").value_or(-1), 0);

        // A reader on another connection keeps the file: COMMIT fails busy.
        sqlite3* reader = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(m_db->path()).constData(), &reader), SQLITE_OK);
        const auto closeReader = qScopeGuard([reader] { sqlite3_close(reader); });
        QCOMPARE(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM T;", nullptr, nullptr, nullptr), SQLITE_OK);
        m_db->setBusyTimeout(0);
        auto tx = Transaction::begin(*m_db);
        QVERIFY(tx);
        QVERIFY(m_db->exec("INSERT INTO T VALUES(2)"));
        auto committed = tx->commit();
        QVERIFY(!committed);
        QCOMPARE(committed.error().number, -SQLITE_BUSY);
        QVERIFY(!m_db->inTransaction());
        QCOMPARE(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(m_db->count("SELECT * FROM T").value_or(-1), 0);
    }

    // A full disk fails the write with the engine's error and leaves the old contents.
    void diskFull()
    {
        QVERIFY(m_db->exec("INSERT INTO Log VALUES('old')"));
        QVERIFY(m_db->exec("PRAGMA max_page_count = 1")); // no page beyond the file's present size
        auto tx = Transaction::begin(*m_db);
        QVERIFY(tx);
        auto full = m_db->exec("UPDATE Log SET Entry = 'new'; INSERT INTO Log VALUES(zeroblob(100000));");
        QVERIFY(!full);
        QCOMPARE((-full.error().number) & 0xff, SQLITE_FULL);
        tx->rollback();
        QCOMPARE(m_db->query("SELECT Entry FROM Log").value_or(RecordSet{}).value(0, 0).toString(),
                 QStringLiteral("old"));
    }

private:
    /// A database file with a ZipPro table of codes, linked into the master as localName.
    void makeLink(const QString& file, const QString& remote, const QString& localName, const QStringList& codes)
    {
        QString sql = QStringLiteral("CREATE TABLE %1(ZipCode VARCHAR(5));").arg(dq(remote));
        for (const QString& code : codes)
            sql += QStringLiteral("INSERT INTO %1 VALUES('%2');").arg(dq(remote), code);
        QVERIFY(TestEnv::databaseFromSql(m_folder + file, sql));
        auto linked = LinkTable(m_state, m_db->path(), m_folder + file, remote, localName);
        QVERIFY2(linked, qPrintable(linked ? QString() : linked.error().description));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    DatabasePtr m_db;
    app::AppState m_state;
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
