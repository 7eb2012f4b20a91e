/*
 * Tests the table export engine and its options file against a fixture database that initTestCase
 * builds once and every test shares through m_db. Each export test builds an ExportRequest with
 * the request helper and runs writeTableExport with a JobControl whose callback records the
 * progress texts. It then compares the outcome kind, the row counts and the exact bytes of the
 * written file. Several tests first put "earlier content" into the target to show whether an
 * outcome replaces or keeps it. The options tests write settings with writeOptionsFile, read them
 * back through readOptionsFile and applyOptionLines, and pass a column loader built on
 * exportFieldNames.
 */
#include "core/export/TableExport.h"

#include "TestEnv.h"
#include "TestFiles.h"
#include "core/common/Formats.h"
#include "core/common/MessageSink.h"
#include "core/data/Database.h"
#include "core/export/ExportOptions.h"
#include "core/common/GetField.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace vz;
using namespace vz::exporting;

namespace {

// Replaces the file at path with bytes. It returns true only when the file opens and every byte is
// written, so a short write fails the calling QVERIFY.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray latin(const QString& text)
{
    return text.toLatin1();
}

// Pads text on the left with blanks to 24 bytes, the width of a right-aligned fixed-length column;
// "12" becomes 22 blanks followed by "12".
QByteArray right24(const QByteArray& text)
{
    return QByteArray(24 - text.size(), ' ') + text;
}

// Pads on the right to 24 characters and cuts anything longer, since leftJustified is told to
// truncate. The result is then converted to Latin-1, the bytes the file holds.
QByteArray left24(const QString& text)
{
    return latin(text.leftJustified(24, QLatin1Char(' '), true));
}

} // namespace

// The export engine and its options file, on a small fixture database.
class TestTableExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void getField_data();
    void getField();
    void queryText_data();
    void queryText();
    void tableList();
    void exportForms_data();
    void exportForms();
    void headingWithNoRows();
    void cancelStopsAfterTheRow();
    void editedQueries_data();
    void editedQueries();
    void numbersInGeneralForm();
    void failureKeepsTheEarlierFile_data();
    void failureKeepsTheEarlierFile();
    void fullDiskKeepsTheEarlierFile();
    void messages();
    void testSql();
    void optionsRoundTrip();
    void corruptedOptions_data();
    void corruptedOptions();
    void fieldsLineSkipsUnknownNames();

private:
    // The target goes into the per-test temporary folder. The brace order follows ExportRequest's
    // members: statement, file name, type and heading switch.
    ExportRequest request(const QString& sql, ExportFileType type, bool headings, const QString& name) const
    {
        return ExportRequest{sql, m_env.tempPath() + name, type, headings};
    }
    std::optional<QStringList> columnsOf(const QString& table);

    TestEnv m_env;
    // Shared connection opened in initTestCase. Tests that add tables drop them again, so later
    // tests see the fixture unchanged.
    data::DatabasePtr m_db;
};

void TestTableExport::initTestCase()
{
    // The database is rebuilt from the fixture SQL on each run. On failure the error text goes
    // into the check message; the ternary keeps db.error() from being read on success.
    auto db = TestEnv::databaseFromSql(m_env.tempPath() + "export.db", TestEnv::fixture("export.sql"));
    QVERIFY2(db, db ? "" : qPrintable(db.error().description));
    m_db = *db;
}

void TestTableExport::getField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("field");

    // These rows pin GetField's edge cases: n past the last field gives an empty text, n below 1
    // is taken as the first field, and two adjacent delimiters enclose an empty field.
    const QString status = "HTTP/1.0 407 Proxy Authentication Required";
    QTest::newRow("second") << status << " " << 2 << "407";
    QTest::newRow("past the end") << status << " " << 9 << "";
    QTest::newRow("last runs to the end") << "a,b,c"
                                          << "," << 3 << "c";
    QTest::newRow("n below 1") << "a,b"
                               << "," << 0 << "a";
    QTest::newRow("adjacent delimiters") << "a,,c"
                                         << "," << 2 << "";
    QTest::newRow("no delimiter") << "abc"
                                  << "," << 1 << "abc";
    QTest::newRow("skips one character of a longer delimiter") << "a::b::c"
                                                               << "::" << 2 << ":b";
}

void TestTableExport::getField()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiter);
    QFETCH(int, n);
    QFETCH(QString, field);
    QCOMPARE(GetField(text, delimiter, n), field);
}

void TestTableExport::queryText_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("sql");

    QTest::newRow("two fields") << "ZipPro" << QStringList{"ZipCode", "State"}
                                << "Select [ZipCode], [State] from [ZipPro]";
    QTest::newRow("names with blanks") << "Household Income" << QStringList{"Zip Code"}
                                       << "Select [Zip Code] from [Household Income]";
    // A name holding ']' cannot sit inside square brackets, so both names are quoted with
    // backticks instead.
    QTest::newRow("a bracket in a name") << "Odd]Table" << QStringList{"a]b"} << "Select `a]b` from `Odd]Table`";
    // With no field ticked the column list is simply empty, and the statement is still built.
    QTest::newRow("no field ticked") << "ZipPro" << QStringList{} << "Select  from [ZipPro]";
}

void TestTableExport::queryText()
{
    QFETCH(QString, table);
    QFETCH(QStringList, fields);
    QFETCH(QString, sql);
    QCOMPARE(exportSql(table, fields), sql);
    // The statement a table's fields are read with returns the columns and no rows.
    QCOMPARE(fieldListSql("ZipPro"), QStringLiteral("Select * from [ZipPro]Where ZipCode = '00000'"));
    // Against Zcta5 the filter on ZipCode matches nothing, so RecordCount is 0 while the column
    // names can still be read.
    auto rs = m_db->query(fieldListSql("Zcta5"));
    QVERIFY2(rs, rs ? "" : qPrintable(rs.error().description));
    QCOMPARE(rs->RecordCount(), 0);
    QCOMPARE(exportFieldNames(*m_db, "Zcta5").value_or(QStringList()), QStringList{"ZipCode"});
    // A table without a ZipCode column still names its columns.
    QCOMPARE(exportFieldNames(*m_db, "Empty").value_or(QStringList()), (QStringList{"Code", "Name"}));
    // A table that does not exist gives no list at all, not an empty one.
    QVERIFY(!exportFieldNames(*m_db, "Nowhere"));
}

void TestTableExport::tableList()
{
    // Catalogue order without regard to case; the program's own, link, geography and export work
    // tables, saved queries and engine tables are left out, recorded links kept.
    const auto names = exportTableNames(*m_db);
    QVERIFY2(names, names ? "" : qPrintable(names.error().description));
    QCOMPARE(*names, (QStringList{"Empty", "Linked Area", "Many", "Places", "Zcta5"}));
    // The type text is compared without regard to case, so a view is refused whether it reads
    // "VIEW" or "view". Names are judged as given: "zipproLNK" and "master" pass, while "Some Exp"
    // does not.
    QVERIFY(!isExportableTable("Places", "VIEW"));
    QVERIFY(!isExportableTable("Places", "view"));
    QVERIFY(isExportableTable("zipproLNK", "TABLE"));
    QVERIFY(isExportableTable("master", "TABLE"));
    QVERIFY(!isExportableTable("Some Exp", "TABLE"));
}

void TestTableExport::exportForms_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("headings");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray heading = "\"Code\",\"Name\",\"Population\",\"Area\",\"Founded\",\"Notes\"\r\n";
    // Dates go through the same fmt helpers the writer uses, so the expected bytes do not fix a
    // date format of their own.
    const QByteArray founded = latin(fmt::shortDate(QDate(1901, 5, 4)));
    const QString foundedTime = fmt::dateTimeText(QDateTime(QDate(2020, 1, 31), QTime(13, 45)));
    // Texts between quotes with their own quotes doubled, numbers and dates bare, Null as
    // nothing (two quotes for a text field). Windows-1252.
    const QByteArray csv = "\"00501\",\"Holtsville\",12,12.5," + founded +
                           ",\"a\"\r\n"
                           "\"50004\",\"O'Brien \"\"Hollow\"\", KS\",,-3.25,,\"\"\r\n"
                           "\"50005\",\"Ca\xf1on\",1234567,0.1," +
                           latin(foundedTime) + ",\"x,y\"\r\n";
    QTest::newRow("comma-delimited with headings") << int(ExportFileType::Comma) << true << heading + csv;
    QTest::newRow("comma-delimited") << int(ExportFileType::Comma) << false << csv;

    // Sized texts padded or cut to their size, dates left in 24, the rest right in 24; a Null
    // keeps its width as blanks.
    const QByteArray fixed = "00501Holtsville  " + right24("12") + right24("12.5") +
                             left24(QString::fromLatin1(founded)) + right24("a") + "\r\n" + "50004O'Brien \"Hol" +
                             QByteArray(24, ' ') + right24("-3.25") + QByteArray(24, ' ') + QByteArray(24, ' ') +
                             "\r\n" + "50005Ca\xf1on       " + right24("1234567") + right24("0.1") +
                             left24(foundedTime) + right24("x,y") + "\r\n";
    QTest::newRow("fixed-length") << int(ExportFileType::Text) << false << fixed;
}

void TestTableExport::exportForms()
{
    QFETCH(int, type);
    QFETCH(bool, headings);
    QFETCH(QByteArray, expected);

    const ExportRequest r = request(exportSql("Places", {"Code", "Name", "Population", "Area", "Founded", "Notes"}),
                                    static_cast<ExportFileType>(type), headings, "places.out");
    QStringList progress;
    // Every progress text goes into the list. With only three rows no count text is sent, only the
    // closing empty text.
    const JobControl control([&](const QString& text, qint64, qint64) { progress << text; });
    const TableExportOutcome out = writeTableExport(*m_db, r, control);
    QVERIFY2(out.kind == TableExportOutcome::Completed, qPrintable(out.error.description));
    QCOMPARE(out.rowsWritten, 3);
    QCOMPARE(readAll(r.fileName), expected);
    QCOMPARE(progress, QStringList{QString()});
}

void TestTableExport::headingWithNoRows()
{
    // Under both heading settings the earlier content is replaced: a query with no rows still
    // rewrites the file, with just the heading line or with nothing.
    for (const bool headings : {true, false}) {
        const ExportRequest r =
            request(exportSql("Empty", {"Code", "Name"}), ExportFileType::Comma, headings, "empty.csv");
        QVERIFY(writeBytes(r.fileName, "earlier content"));
        const TableExportOutcome out = writeTableExport(*m_db, r, JobControl());
        QCOMPARE(out.kind, TableExportOutcome::NoRecords);
        QVERIFY(QFile::exists(r.fileName));
        QCOMPARE(readAll(r.fileName), headings ? QByteArray("\"Code\",\"Name\"\r\n") : QByteArray());
    }
}

void TestTableExport::cancelStopsAfterTheRow()
{
    const ExportRequest r = request(exportSql("Many", {"Id", "Label"}), ExportFileType::Comma, false, "many.csv");
    QStringList progress;
    // The callback must cancel the very control it is passed to, and that control does not exist
    // yet while the lambda is built. The pointer is captured by reference and filled in once
    // control is constructed.
    JobControl* self = nullptr;
    JobControl control([&](const QString& text, qint64 done, qint64) {
        progress << text;
        // Cancelling inside the callback for row 200 lets that row finish. The outcome counts 200
        // rows, and progress shows the 100 and 200 counts followed by the closing empty text.
        if (done == 200)
            self->cancel();
    });
    self = &control;
    const TableExportOutcome out = writeTableExport(*m_db, r, control);
    QCOMPARE(out.kind, TableExportOutcome::Cancelled);
    QCOMPARE(out.rowsWritten, 200);
    QCOMPARE(progress, (QStringList{"100 of 1000", "200 of 1000", QString()}));
    // Splitting on '\n' leaves an empty piece after the last CRLF, so 200 rows give 201 pieces.
    // Piece 199 is row 200, still carrying its '\r'.
    const QList<QByteArray> lines = readAll(r.fileName).split('\n');
    QCOMPARE(lines.size(), 201);
    QCOMPARE(lines.at(199), QByteArray("200,\"row 200\"\r"));
}

void TestTableExport::editedQueries_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QByteArray>("expected");

    // The progress count is the query's own, whatever the edited text ends with.
    QTest::newRow("closing comment") << "Select Id from Many Where Id > 998 -- the last two"
                                     << QByteArray("999\r\n1000\r\n");
    QTest::newRow("closing semicolon") << "Select Id from Many Where Id < 3;" << QByteArray("1\r\n2\r\n");
    QTest::newRow("limit") << "Select Id from Many Order By Id Desc Limit 1" << QByteArray("1000\r\n");
    // An expression has no declared type: numbers stay bare, texts go between quotes.
    QTest::newRow("expressions") << "Select Id * 2, Id / 4.0, 'n' || Id from Many Where Id = 5"
                                 << QByteArray("10,1.25,\"n5\"\r\n");
}

void TestTableExport::editedQueries()
{
    QFETCH(QString, sql);
    QFETCH(QByteArray, expected);
    const ExportRequest r = request(sql, ExportFileType::Comma, false, "edited.csv");
    QStringList progress;
    const JobControl control([&](const QString& text, qint64, qint64) { progress << text; });
    const TableExportOutcome out = writeTableExport(*m_db, r, control);
    QVERIFY2(out.kind == TableExportOutcome::Completed, qPrintable(out.error.description));
    // rowCount is the count the engine takes from the query itself. Its match with rowsWritten
    // shows that trailing comments, semicolons and limits do not throw the count off.
    QCOMPARE(out.rowCount, out.rowsWritten);
    QCOMPARE(readAll(r.fileName), expected);
}

void TestTableExport::numbersInGeneralForm()
{
    const QList<double> values = {0.1,
                                  1e15,
                                  1.23456789012345e15,
                                  123456789012345.6,
                                  1e-5,
                                  0.0001,
                                  -0.0,
                                  1.0 / 3,
                                  2e10 / 3,
                                  1.2345678901234567e19,
                                  5e-324,
                                  1.7976931348623157e308,
                                  40.7128,
                                  -73.935242,
                                  100,
                                  -2.5e-7};
    // Each value is stored in a DOUBLE column through a bound parameter, so the file shows how the
    // writer prints the stored double, checked against fmt::general.
    QVERIFY(m_db->exec("Create Table Numbers (Value DOUBLE)"));
    for (double v : values)
        QVERIFY(m_db->query("Insert Into Numbers Values (?1)", {v}));
    const ExportRequest r = request("Select Value from Numbers", ExportFileType::Comma, false, "numbers.csv");
    const TableExportOutcome out = writeTableExport(*m_db, r, JobControl());
    // The table is dropped before any comparison, so a failing check cannot leave it behind for
    // later tests.
    QVERIFY(m_db->exec("Drop Table Numbers"));
    QCOMPARE(out.kind, TableExportOutcome::Completed);
    QStringList expected;
    for (double v : values)
        expected << fmt::general(v) + "\r";
    // After splitting on '\n' each line keeps the '\r' of its CRLF, hence the "\r" added to every
    // expected text. removeLast drops the empty piece after the final line end.
    QStringList written = QString::fromLatin1(readAll(r.fileName)).split('\n');
    written.removeLast();
    QCOMPARE(written, expected);
}

void TestTableExport::failureKeepsTheEarlierFile_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("reason");

    // The reasons are the database's own messages. They are matched by containment, so any text
    // the engine puts around them does not matter.
    QTest::newRow("unknown column") << "Select [Nope] from [Places]"
                                    << "no such column: Nope";
    QTest::newRow("second statement") << "Select Code from Places; Delete from Places"
                                      << "Characters found after end of SQL statement.";
    QTest::newRow("a writing statement") << "Delete from Places"
                                         << "attempt to write a readonly database";
}

void TestTableExport::failureKeepsTheEarlierFile()
{
    QFETCH(QString, sql);
    QFETCH(QString, reason);
    const ExportRequest r = request(sql, ExportFileType::Comma, true, "kept.csv");
    QVERIFY(writeBytes(r.fileName, "earlier content"));
    const TableExportOutcome out = writeTableExport(*m_db, r, JobControl());
    QCOMPARE(out.kind, TableExportOutcome::Failed);
    QVERIFY2(out.error.description.contains(reason), qPrintable(out.error.description));
    // The target still holds the earlier bytes and Places keeps its 3 rows, so neither the file
    // nor the data changed.
    QCOMPARE(readAll(r.fileName), QByteArray("earlier content"));
    QCOMPARE(m_db->count("Select * from Places").value_or(-1), 3);
    // The connection is not left read-only.
    QVERIFY(m_db->exec("Create Table Scratch (a INTEGER); Drop Table Scratch"));
}

void TestTableExport::fullDiskKeepsTheEarlierFile()
{
    const QString folder = m_env.tempPath() + "full/";
    QVERIFY(QDir().mkpath(folder));
    // The file sits in a folder of its own, so the listing at the end can show that nothing else
    // was left beside it.
    const ExportRequest r{exportSql("Many", {"Id", "Label"}), folder + "many.csv", ExportFileType::Comma, true};
    QVERIFY(writeBytes(r.fileName, "earlier content"));

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Past the size limit a write fails. SIGXFSZ, which by default ends the process, is ignored so
    // the failure comes back as an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 4 KiB is well below the full export: the heading plus 1000 rows of an id and a quoted label
    // run past it, so writing fails partway.
    small.rlim_cur = 4 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const TableExportOutcome out = writeTableExport(*m_db, r, JobControl());
    // The limit and the handler are restored straight after the call and before any check. A
    // failed QCOMPARE returns from the test and would otherwise leave them in place for the rest
    // of the run.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    // The failure is reported, never a success, and no half file takes the earlier one's place.
    QCOMPARE(out.kind, TableExportOutcome::Failed);
    QCOMPARE(out.error.description, QStringLiteral("File too large"));
    QCOMPARE(readAll(r.fileName), QByteArray("earlier content"));
    // Listing hidden files as well shows that no temporary file was left beside the target.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"many.csv"});
}

void TestTableExport::messages()
{
    // Records each message as its text and style number joined by '|', and answers Ok.
    class Sink : public MessageSink
    {
    public:
        int messageBox(const QString& text, const QString&, int style) override
        {
            shown << text + '|' + QString::number(style);
            return msganswer::Ok;
        }
        QStringList shown;
    } sink;
    // A default outcome reports success and is the only case where tellUser returns true; every
    // other kind returns false after showing its message.
    TableExportOutcome out;
    QVERIFY(tellUser(out, "f.csv", sink));
    out.kind = TableExportOutcome::Failed;
    out.error = Error{-1, "no such column: Nope"};
    QVERIFY(!tellUser(out, "f.csv", sink));
    out.kind = TableExportOutcome::FileError;
    out.error = Error{75, "Permission denied"};
    // A file error names the target path and uses a different style number from the other
    // messages.
    QVERIFY(!tellUser(out, "/x/f.csv", sink));
    out.kind = TableExportOutcome::Cancelled;
    QVERIFY(!tellUser(out, "f.csv", sink));
    out.kind = TableExportOutcome::NoRecords;
    QVERIFY(!tellUser(out, "f.csv", sink));
    QCOMPARE(sink.shown,
             (QStringList{"Export completed successfully|64", "Error Detected\r\n-1 no such column: Nope\r\n|64",
                          "Error opening file /x/f.csv\r\nPermission denied|48", "Export Terminated by User.|64",
                          "No records found|64"}));

    // A folder that does not exist cannot take the file.
    const TableExportOutcome unopened = writeTableExport(
        *m_db, request("Select * from Places", ExportFileType::Comma, true, "no/such/folder/x.csv"), JobControl());
    // The folder does not exist, so the file cannot be opened and the outcome is FileError rather
    // than Failed.
    QCOMPARE(unopened.kind, TableExportOutcome::FileError);
}

void TestTableExport::testSql()
{
    QVERIFY(testExportSql(*m_db, "Select [Code] from [Places]"));
    // A query that runs and finds nothing is sound SQL.
    QVERIFY(testExportSql(*m_db, "Select * from Places Where Code = 'none'"));

    const Status bad = testExportSql(*m_db, "Select [Nope] from [Places]");
    QVERIFY(!bad);
    // The text lays out the SQL state, native code and description under right-aligned labels. An
    // unknown column gets state 42000 and native error -1.
    QCOMPARE(testSqlErrorText(bad.error()), QStringLiteral("Error Detected\r\n      SQLState = 42000\r\n"
                                                           "   NativeError = -1\r\n"
                                                           "   Description = no such column: Nope\r\n"));
    // Testing never changes the data.
    const Status write = testExportSql(*m_db, "Delete from Places");
    // A writing statement fails the test with state HY000, and Places still has its 3 rows
    // afterwards.
    QVERIFY(!write);
    QVERIFY(testSqlErrorText(write.error()).contains("SQLState = HY000"));
    QCOMPARE(m_db->count("Select * from Places").value_or(-1), 3);
}

// Turns the result of exportFieldNames into a plain optional and drops its error, which is the
// form the column loader given to applyOptionLines returns.
std::optional<QStringList> TestTableExport::columnsOf(const QString& table)
{
    auto names = exportFieldNames(*m_db, table);
    return names ? std::optional<QStringList>(*names) : std::nullopt;
}

void TestTableExport::optionsRoundTrip()
{
    // This table list is what readOptionsFile checks a TableName against.
    const QStringList tables = *exportTableNames(*m_db);
    const auto loader = [this](const QString& t) { return columnsOf(t); };

    ExportSettings saved;
    saved.tableName = "Places";
    // The value holds a '=' of its own and still reads back unchanged.
    saved.exportFileName = "C:\\out=1.csv";
    saved.fields = {{"Code", true}, {"Name", false}, {"Area", true}};
    const QString comma = m_env.tempPath() + "comma.exp";
    QVERIFY(writeOptionsFile(comma, saved));
    // Only ticked fields appear in the Fields line, in field order, so Name is missing; a blank
    // line closes the file.
    QCOMPARE(readAll(comma), QByteArray("TableName=Places\r\nExportFileName=C:\\out=1.csv\r\nFileType=Comma\r\n"
                                        "FieldHeadings=1\r\nFields=Code,Area\r\n\r\n"));

    const auto lines = readOptionsFile(comma, tables);
    QVERIFY(lines);
    ExportSettings loaded;
    applyOptionLines(loaded, *lines, loader);
    QCOMPARE(loaded.tableName, saved.tableName);
    QCOMPARE(loaded.exportFileName, saved.exportFileName);
    QCOMPARE(loaded.tickedFields(), (QStringList{"Code", "Area"}));
    // The loader supplies all six Places columns, of which only Code and Area are ticked.
    QCOMPARE(loaded.fields.size(), std::size_t(6));

    // A fixed-length file has no heading line; loading it leaves the switch off. No ticked field
    // writes no Fields line.
    saved.setFileType(ExportFileType::Text);
    for (auto& f : saved.fields)
        f.ticked = false;
    const QString text = m_env.tempPath() + "text.exp";
    QVERIFY(writeOptionsFile(text, saved));
    QCOMPARE(readAll(text), QByteArray("TableName=Places\r\nExportFileName=C:\\out=1.csv\r\nFileType=Text\r\n\r\n"));
    ExportSettings fixed;
    applyOptionLines(fixed, *readOptionsFile(text, tables), loader);
    QCOMPARE(fixed.fileType, ExportFileType::Text);
    QVERIFY(!fixed.fieldHeadings);
    QCOMPARE(fixed.tickedFields().size(), 6); // a table chosen anew has every field ticked

    // Names keep every character: in the code page where they fit, else the file is UTF-8.
    for (const QString& target : {QStringLiteral("C:\\Caf\u00e9\\out.csv"),
                                  QStringLiteral("/tmp/\u0414\u0430\u043d\u043d\u044b\u0435/out.csv")}) {
        saved.exportFileName = target;
        const QString named = m_env.tempPath() + "named.exp";
        QVERIFY(writeOptionsFile(named, saved));
        ExportSettings back;
        applyOptionLines(back, *readOptionsFile(named, tables), loader);
        QCOMPARE(back.exportFileName, target);
    }
    // The Cyrillic name, written last, does not fit the code page, so the file holds its UTF-8
    // bytes. The accented name fits and is written as a single code-page byte.
    QVERIFY(readAll(m_env.tempPath() + "named.exp").contains("/tmp/\xd0\x94"));
    saved.exportFileName = QStringLiteral("C:\\Caf\u00e9\\out.csv");
    QVERIFY(optionsFileBytes(saved).contains("Caf\xe9\\"));

    // A file the program cannot write into leaves no half file.
    QVERIFY(!writeOptionsFile(m_env.tempPath() + "no/such/folder/x.exp", saved));
}

void TestTableExport::corruptedOptions_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("kind");

    // A kind of -1 marks content that must read without error.
    const int corrupted = OptionsFileError::Corrupted;
    QTest::newRow("good, LF line ends, text after the end")
        << QByteArray("TableName=Places\nFileType=Text\n\nTableName=Nowhere\n") << -1;
    QTest::newRow("unknown table") << QByteArray("TableName=Nowhere\r\nFileType=Comma\r\n\r\n") << corrupted;
    // Table names must match the catalogue exactly, case included.
    QTest::newRow("table name in another case") << QByteArray("TableName=places\r\n\r\n") << corrupted;
    QTest::newRow("no final empty line") << QByteArray("TableName=Places\r\nFileType=Comma\r\n") << corrupted;
    QTest::newRow("last line without an end") << QByteArray("TableName=Places\r\nFileType=Comma") << corrupted;
    QTest::newRow("FieldHeadings=2") << QByteArray("TableName=Places\r\nFieldHeadings=2\r\n\r\n") << corrupted;
    QTest::newRow("FileType=CSV") << QByteArray("FileType=CSV\r\n\r\n") << corrupted;
    QTest::newRow("line without =") << QByteArray("TableName=Places\r\nFields\r\n\r\n") << corrupted;
    // A key in another case is not TableName, so its unknown table is never looked up and the file
    // reads.
    QTest::newRow("keys keep their case") << QByteArray("tablename=Nowhere\r\n\r\n") << -1;
}

void TestTableExport::corruptedOptions()
{
    QFETCH(QByteArray, content);
    QFETCH(int, kind);
    const QString path = m_env.tempPath() + "check.exp";
    QVERIFY(writeBytes(path, content));
    const auto lines = readOptionsFile(path, *exportTableNames(*m_db));
    if (kind < 0) {
        QVERIFY(lines);
    } else {
        QVERIFY(!lines);
        QCOMPARE(int(lines.error().kind), kind);
    }
    // A file that cannot be opened gives Unreadable, which is kept apart from Corrupted.
    const auto missing = readOptionsFile(m_env.tempPath() + "missing.exp", {});
    QVERIFY(!missing);
    QCOMPARE(missing.error().kind, OptionsFileError::Unreadable);
}

void TestTableExport::fieldsLineSkipsUnknownNames()
{
    ExportSettings s;
    const std::vector<OptionLine> lines = {
        {"TableName", "Places"}, {"Fields", "Area,Bogus,Code,,Notes"}, {"Other", "x"}};
    // Fields are ticked in the table's column order, not the order of the Fields line, so Area,
    // listed first, still comes after Code. Notes follows the empty name and stays unticked.
    applyOptionLines(s, lines, [this](const QString& t) { return columnsOf(t); });
    // Names stop at the first empty one; a name not in the list is skipped.
    QCOMPARE(s.tickedFields(), (QStringList{"Code", "Area"}));
    QCOMPARE(fieldsOfValue("a,b,,c"), (QStringList{"a", "b"}));
}

QTEST_GUILESS_MAIN(TestTableExport)
#include "tst_tableexport.moc"
