/*
 * Tests RecordSetModel, the read-only item model over a RecordSet, and the windowed record sets
 * that Database::queryWindowed returns. initTestCase builds one ZipPro fixture database, which the
 * model tests share. The windowed tests build their own tables of generated rows. Every model is
 * watched by QAbstractItemModelTester, so any breach of the item-model contract fails the test.
 * The windowed tests compare each cell with an ordinary whole query and move the cursor past both
 * ends. They also drop the connection that windows are read from, to check that failed reads come
 * back as Null and are reported once.
 */
#include "TestEnv.h"
#include "core/data/Database.h"
#include "core/data/RecordSetModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace vz::data;

class tst_RecordSetModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void showsFieldsAndTexts_data();
    void showsFieldsAndTexts();
    void headersAreFieldNames();
    void readOnlyAndResettable();
    void windowedMatchesWhole_data();
    void windowedMatchesWhole();
    void windowedMovesAndLastRow();
    void windowedReadFailureLeavesEmptyCells();

private:
    // Owns the temporary directory all database files in this class are created in.
    TestEnv m_env;
    // Set once in initTestCase; the ZipPro tests use it without a null check, since a failed
    // initTestCase stops the run.
    DatabasePtr m_db;
};

void tst_RecordSetModel::initTestCase()
{
    auto db = TestEnv::databaseFromSql(m_env.tempPath() + "model.db", TestEnv::fixture("finder_zippro.sql"));
    QVERIFY2(db.has_value(), db ? "" : qPrintable(db.error().description));
    m_db = *db;
}

void tst_RecordSetModel::showsFieldsAndTexts_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::newRow("text") << 0 << "CityName" << "RENO";
    // A double is shown in general form, with no padding zeros.
    QTest::newRow("double in general form") << 0 << "Latitude" << "39.526";
    QTest::newRow("negative double") << 0 << "Longitude" << "-119.811";
    // A Null field reads as an empty string, not as zero.
    QTest::newRow("null is empty") << 1 << "AreaCode" << "";
    QTest::newRow("null double is empty") << 5 << "Latitude" << "";
    QTest::newRow("apostrophe kept") << 5 << "CityName" << "O'BRIEN";
}

void tst_RecordSetModel::showsFieldsAndTexts()
{
    QFETCH(int, row);
    QFETCH(QString, column);
    // Ordering by rowid keeps model rows in the fixture's insert order, which the row numbers in
    // the data table depend on.
    auto rs = m_db->query("select * from [ZipPro] order by rowid");
    QVERIFY(rs.has_value());
    RecordSetModel model;
    // The tester is attached before setRecordSet so it also checks the reset that setting a record
    // set causes.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRecordSet(std::move(*rs));
    // Columns are found by name so the data rows do not depend on column order; a negative index
    // would mean the name is not a field.
    const int col = model.recordSet().fieldIndex(column);
    QVERIFY(col >= 0);
    QTEST(model.data(model.index(row, col)).toString(), "text");
}

void tst_RecordSetModel::headersAreFieldNames()
{
    // A query with no rows still has fields, and the headers must come from them.
    auto rs = m_db->query("Select ZipCode,CityName,County,State from ZipPro Where ZipCode like 'ZZZ%'");
    QVERIFY(rs.has_value());
    RecordSetModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRecordSet(std::move(*rs));
    QCOMPARE(model.rowCount(), 0);
    QStringList headers;
    for (int c = 0; c < model.columnCount(); ++c)
        headers << model.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"ZipCode", "CityName", "County", "State"}));
}

void tst_RecordSetModel::readOnlyAndResettable()
{
    RecordSetModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    auto all = m_db->query("select ZipCode, Latitude from ZipPro order by ZipCode");
    QVERIFY(all.has_value());
    model.setRecordSet(std::move(*all));
    QCOMPARE(model.rowCount(), 6);
    const QModelIndex first = model.index(0, 0);
    // Cells carry no editable flag, and setData is refused and leaves the value as it was.
    QVERIFY(!(model.flags(first) & Qt::ItemIsEditable));
    QVERIFY(!model.setData(first, "00000"));
    QCOMPARE(model.data(first).toString(), QString("83254"));
    // The numeric Latitude column asks for right alignment.
    QVERIFY(model.data(model.index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);

    // The spy is created after the first setRecordSet, so it sees only the second one, which must
    // reset the model.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    auto some = m_db->query("select ZipCode from ZipPro where State = 'NV' order by ZipCode");
    QVERIFY(some.has_value());
    model.setRecordSet(std::move(*some));
    QVERIFY(!reset.isEmpty());
    QCOMPARE(model.columnCount(), 1);
    // The last NV code in zip order must come from the new set, so the model no longer reads the
    // old one.
    QCOMPARE(model.data(model.index(model.rowCount() - 1, 0)).toString(), QString("89502"));
}

void tst_RecordSetModel::windowedMatchesWhole_data()
{
    QTest::addColumn<QString>("sql");
    // Several windows' worth of rows, so window edges and the last part-window are crossed.
    QTest::newRow("table in stored order") << "select * from [Many] ";
    QTest::newRow("ordered down") << "select * from [Many]  order by [Label] desc";
    QTest::newRow("where clause") << "select * from [Many]  where N % 3 = 0";
    // The join yields two fields both named N, and the windowed set must keep both rather than
    // merge them by name.
    QTest::newRow("repeated column names kept") << "select a.N, b.N, a.Label from Many a join Many b on b.N = a.N + 1";
    // The windowed form must accept a statement that ends in a semicolon.
    QTest::newRow("trailing semicolon") << "select * from Many order by N desc;";
    // A windowed set with no rows must still report its fields.
    QTest::newRow("no rows") << "select * from [Many]  where N < 0";
}

void tst_RecordSetModel::windowedMatchesWhole()
{
    QFETCH(QString, sql);
    // Reruns for each data row into the same file, so the table is created only if missing and
    // emptied before 700 rows go in. Label is scrambled, e.g. n = 2 gives 'row 438', so ordering
    // by Label differs from N. X is Null for every fifth n, e.g. n = 5, and n / 8.0 otherwise,
    // e.g. 1.0 for n = 8.
    auto db = TestEnv::databaseFromSql(m_env.tempPath() + "many.db",
                                       "create table if not exists Many (N integer, Label varchar(20), X double);"
                                       "delete from Many;"
                                       "insert into Many with recursive k(n) as (select 1 union all select n + 1 "
                                       "from k where n < 700) select n, 'row ' || (n * 7919 % 700), "
                                       "case when n % 5 = 0 then null else n / 8.0 end from k;");
    QVERIFY2(db.has_value(), db ? "" : qPrintable(db.error().description));
    auto all = (*db)->query(sql);
    QVERIFY2(all.has_value(), all ? "" : qPrintable(all.error().description));
    // The second argument is the connection that later windows are read from.
    auto windowed = (*db)->queryWindowed(sql, *db);
    QVERIFY2(windowed.has_value(), windowed ? "" : qPrintable(windowed.error().description));
    QVERIFY(windowed->isWindowed());
    // Row count, field names and field kinds must match the whole query before any cells are
    // compared.
    QCOMPARE(windowed->RecordCount(), all->RecordCount());
    QCOMPARE(windowed->fieldCount(), all->fieldCount());
    for (int c = 0; c < all->fieldCount(); ++c) {
        QCOMPARE(windowed->field(c).name, all->field(c).name);
        QCOMPARE(windowed->field(c).kind, all->field(c).kind);
    }
    // Read out of order, as a grid scrolled back and forth would.
    std::vector<int> rows;
    // For 700 rows this visits 699, 696 … 0 going back, then 0, 2 … 698 going forward, so windows
    // are left and re-entered in both directions.
    for (int r = all->RecordCount() - 1; r >= 0; r -= 3)
        rows.push_back(r);
    for (int r = 0; r < all->RecordCount(); r += 2)
        rows.push_back(r);
    for (int r : rows) {
        for (int c = 0; c < all->fieldCount(); ++c) {
            // Values are compared as QVariant, so a Null against a number, or a type change, also
            // fails and the message names the cell.
            if (windowed->value(r, c) != all->value(r, c))
                QFAIL(qPrintable(QString("row %1 column %2: %3 vs %4")
                                     .arg(r)
                                     .arg(c)
                                     .arg(windowed->value(r, c).toString(), all->value(r, c).toString())));
        }
    }
    // A pass with no failed reads must leave no read error waiting.
    QVERIFY(!windowed->takeReadError());
    // One row past the end reads as an invalid value rather than failing.
    QVERIFY(!windowed->value(all->RecordCount(), 0).isValid());
}

void tst_RecordSetModel::windowedMovesAndLastRow()
{
    auto db = TestEnv::databaseFromSql(m_env.tempPath() + "moves.db",
                                       "create table Many (N integer);"
                                       "insert into Many with recursive k(n) as (select 1 union all select n + 1 "
                                       "from k where n < 300) select n from k;");
    QVERIFY(db.has_value());
    auto rs = (*db)->queryWindowed("select N from Many order by N", *db);
    QVERIFY(rs.has_value());
    RecordSetModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRecordSet(std::move(*rs));
    RecordSet& set = model.recordSet();
    QCOMPARE(model.rowCount(), 300);
    // AbsolutePosition counts from 1: the first row after loading is 1, and the last of 300 is
    // 300.
    QCOMPARE(set.AbsolutePosition(), 1);
    set.MoveLast();
    QCOMPARE(set.AbsolutePosition(), 300);
    QCOMPARE(set.value(0).toInt(), 300);
    // Moving past the last row sets eof, and value then reads as invalid.
    set.MoveNext();
    QVERIFY(set.eof());
    QVERIFY(!set.value(0).isValid());
    // Rows are ordered by N from 1, so position 129 holds N = 129; the lookup by "n" also shows
    // field names match regardless of case.
    QVERIFY(set.setAbsolutePosition(129));
    QCOMPARE(set.value("n").toInt(), 129);
    set.MovePrevious();
    QCOMPARE(set.value(0).toInt(), 128);
    // Model rows count from 0 and vertical headers from 1, so model row 255 shows 256 and header
    // 299 shows 300, whatever the cursor position.
    QCOMPARE(model.data(model.index(255, 0)).toString(), QString("256"));
    QCOMPARE(model.headerData(299, Qt::Vertical).toInt(), 300);
}

void tst_RecordSetModel::windowedReadFailureLeavesEmptyCells()
{
    auto db = TestEnv::databaseFromSql(m_env.tempPath() + "gone.db",
                                       "create table Many (N integer);"
                                       "insert into Many with recursive k(n) as (select 1 union all select n + 1 "
                                       "from k where n < 300) select n from k;");
    QVERIFY(db.has_value());
    // The record set gets only this weak pointer, so when own leaves the block below the
    // connection is gone and later windows cannot be read.
    std::weak_ptr<Database> later;
    std::optional<RecordSet> rs;
    {
        // A second connection to the same file; db stays open and is used at the end to read
        // again.
        auto own = Database::open(m_env.tempPath() + "gone.db");
        QVERIFY(own.has_value());
        later = *own;
        auto read = (*own)->queryWindowed("select N from Many", later);
        QVERIFY(read.has_value());
        rs = std::move(*read);
    }
    // The connection the later windows come from is gone: the first window stays readable, the
    // others read as Null and the failure is told once.
    QCOMPARE(rs->RecordCount(), 300);
    // Row 5 lies in the first window, which was read while the connection was open.
    QCOMPARE(rs->value(5, 0).toInt(), 6);
    // Rows 200 and 201 lie outside it: both read as Null, but the two failures give one error.
    QVERIFY(!rs->value(200, 0).isValid());
    QVERIFY(!rs->value(201, 0).isValid());
    // takeReadError hands the error over and clears it, so the second call finds nothing.
    const auto error = rs->takeReadError();
    QVERIFY(error.has_value());
    QVERIFY(!rs->takeReadError());
    // Read through a live connection again, the rows are back.
    rs->setRowReader(windowReader(*db, "select N from Many", rs->fields()));
    QCOMPARE(rs->value(290, 0).toInt(), 291);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_RecordSetModel)
#include "tst_recordsetmodel.moc"
