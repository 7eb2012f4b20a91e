/*
 * Tests the report engine, which fills an HTML template from the database record of one ZIP code.
 * initTestCase builds a fixture database and its column catalog once, and every test shares them.
 * Tests call fillReportText to fill text in memory, GenerateReport to write a file, or planReport
 * and then produceReport to check cancelling. A RecordingSink stands in for message boxes: it
 * gives scripted answers and keeps every prompt, so tests can compare the exact texts shown. Tests
 * remove what they add, because all of them share one database and one Reports folder.
 */
#include "TestEnv.h"

#include "core/common/MessageSink.h"
#include "core/data/ColumnCatalog.h"
#include "core/reports/ReportGenerator.h"
#include "core/common/Formats.h"
#include "core/common/Job.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vz;
using vz::reports::ReportOutcome;

namespace {

/// Answers message boxes from a queue (OK when empty) and keeps what was shown.
class RecordingSink : public MessageSink
{
public:
    // Every message text in call order. Tests compare the whole list, so an extra or missing
    // prompt fails the test.
    QStringList texts;
    QList<int> answers;
    int messageBox(const QString& text, const QString&, int) override
    {
        texts << text;
        // Each prompt takes the next scripted answer. Once the queue is empty, every further
        // prompt is answered OK.
        return answers.isEmpty() ? msganswer::Ok : answers.takeFirst();
    }
};

// Formatted from the same date that request() puts in today, so expected output for #DATE# matches
// what the engine writes.
const QString kDate = fmt::shortDate(QDate(2026, 3, 4));

} // namespace

class TestReportGenerator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fill_data();
    void fill();
    void writesReportFile();
    void nothingWritten_data();
    void nothingWritten();
    void valuesAreHtmlText();
    void sameAsReplacingOneByOne_data();
    void sameAsReplacingOneByOne();
    void cancelledFillWritesNothing();

private:
    // The fixed today keeps date keywords deterministic. The engine reads templates from
    // "templates/" under appFolder and writes into "Reports/" under it, as the file tests show.
    reports::ReportRequest request(const QString& zip) const
    {
        reports::ReportRequest r;
        r.zip = zip;
        r.appFolder = m_env.home();
        r.today = QDate(2026, 3, 4);
        return r;
    }

    TestEnv m_env;
    data::DatabasePtr m_db;
    data::ColumnCatalog m_catalog;
};

// If the fixture fails to load, the error description is printed with the failed check.
void TestReportGenerator::initTestCase()
{
    auto db = TestEnv::databaseFromSql(m_env.tempPath() + "reports.db", TestEnv::fixture("reports/reports.sql"));
    QVERIFY2(db.has_value(), qPrintable(db ? QString() : db.error().description));
    m_db = *db;
    auto catalog = data::ColumnCatalog::build(*m_db);
    QVERIFY(catalog.has_value());
    m_catalog = *catalog;
    // Both folders must exist before any test writes a template or expects a report file.
    QDir().mkpath(m_env.home() + "Reports");
    QDir().mkpath(m_env.home() + "templates");
}

// Each row gives a template, a ZIP, scripted answers, the expected outcome kind, the filled text,
// the SQL query and the prompts shown.
void TestReportGenerator::fill_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("zip");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("output"); // without the final CR LF
    QTest::addColumn<QString>("query");  // empty: not checked
    QTest::addColumn<QStringList>("shown");

    // The query when the template names only ZipPro columns: no other table is joined.
    const QString zipOnly = "Select ZipPro.* From ZipPro Where ZipPro.ZipCode = '89101'";
    // %1 gets the text between a pair of '#', upper-cased as the engine kept it.
    const QString invalid = "Invalid Keyword %1 found\r\nClick OK to continue, Cancel to Abort";

    QTest::newRow("keywords without regard to case")
        << "<p>#zipcode# #ZipCode# #cityName#</p>"
        << "89101" << QList<int>{} << int(ReportOutcome::Written) << "<p>89101 89101 Las Vegas</p>\r\n"
        << zipOnly << QStringList{};
    QTest::newRow("three dates") << "#DATE#, #date#, #Date#"
                                 << "89101" << QList<int>{} << int(ReportOutcome::Written)
                                 << QString("%1, %1, %1\r\n").arg(kDate) << zipOnly << QStringList{};
    // Fields of other tables bring them in by INNER JOIN on ZipCode, with the joins nested in the
    // order listed.
    QTest::newRow("two tables joined in index order")
        << "#MedianIncome# / #Population#"
        << "89101" << QList<int>{} << int(ReportOutcome::Written) << "35200 / 44134\r\n"
        << "Select ZipPro.*,[ZipDemographic].*,[Household Income].* From ((ZipPro INNER JOIN [ZipDemographic] ON "
           "ZipPro.ZipCode = [ZipDemographic].ZipCode) INNER JOIN [Household Income] ON ZipPro.ZipCode = "
           "[Household Income].ZipCode) Where ZipPro.ZipCode = '89101'"
        << QStringList{};
    // Reserved keywords are left in place, but upper-cased like every paired keyword, and they
    // cause no prompt.
    QTest::newRow("reserved keywords kept")
        << "#tigermap# #RSection# #ZIPCODE#"
        << "89101" << QList<int>{} << int(ReportOutcome::Written) << "#TIGERMAP# #RSECTION# 89101\r\n"
        << zipOnly << QStringList{};
    // #imgpath# becomes appFolder plus "Reports/images". The query is not checked in this row.
    QTest::newRow("image path") << "<img src=\"#imgpath#/a.gif\">"
                                << "89101" << QList<int>{} << int(ReportOutcome::Written)
                                << QString("<img src=\"%1Reports/images/a.gif\">\r\n").arg(m_env.home()) << QString()
                                << QStringList{};
    // Each occurrence prompts on its own, even when the name repeats. OK leaves the upper-cased
    // keyword in the text.
    QTest::newRow("unknown keyword asked per occurrence, OK keeps it")
        << "#NoSuchField#-#nosuchfield#"
        << "89101" << QList<int>{msganswer::Ok, msganswer::Ok} << int(ReportOutcome::Written)
        << "#NOSUCHFIELD#-#NOSUCHFIELD#\r\n"
        << QString() << QStringList{invalid.arg("NOSUCHFIELD"), invalid.arg("NOSUCHFIELD")};
    // The first Cancel stops the fill: the later keywords get no prompt and the outcome is
    // Cancelled.
    QTest::newRow("cancel abandons") << "#NoSuchField# #zipcode# #nosuchfield#"
                                     << "89101" << QList<int>{msganswer::Cancel} << int(ReportOutcome::Cancelled)
                                     << QString() << QString() << QStringList{invalid.arg("NOSUCHFIELD")};
    // The '#' of "#fff" pairs with the '#' before zipcode, giving "fff>", then the '#' after
    // zipcode pairs with the last one, giving " x". So zipcode sits outside any pair and stays as
    // written, and the two unknown names are prompted.
    QTest::newRow("stray # shifts the pairing")
        << "<b c=#fff>#zipcode# x#"
        << "89101" << QList<int>{} << int(ReportOutcome::Written) << "<b c=#FFF>#zipcode# X#\r\n"
        << zipOnly << QStringList{invalid.arg("FFF>"), invalid.arg(" X")};
    // The last '#' has no partner, so the text after it is upper-cased without a prompt. "abc",
    // before it, is kept as written.
    QTest::newRow("unpaired last # upper-cases the rest")
        << "#zipcode# abc #def"
        << "89101" << QList<int>{} << int(ReportOutcome::Written) << "89101 abc #DEF\r\n"
        << zipOnly << QStringList{};
    // Four fields whose stored codes or numbers are turned into display text. Each row uses a
    // different fixture record.
    const QString codes = "#Classification#|#FacilityCode#|#TimeZone#|#Latitude#";
    QTest::newRow("codes: null class, lower-case b") << codes << "89101" << QList<int>{} << int(ReportOutcome::Written)
                                                     << "Non-Unique|Not Known|Pacific Standard Time|36.17279\r\n"
                                                     << QString() << QStringList{};
    QTest::newRow("codes: U, P, Eastern") << codes << "10001" << QList<int>{} << int(ReportOutcome::Written)
                                          << "Unique|Post Office|Eastern Standard Time|40.75\r\n"
                                          << QString() << QStringList{};
    QTest::newRow("codes: P, S, GMT10") << codes << "96701" << QList<int>{} << int(ReportOutcome::Written)
                                        << "PO Box ZIP|Station|GMT10|21.39\r\n"
                                        << QString() << QStringList{};
    // The null Latitude is written as "&nbsp", without a semicolon.
    QTest::newRow("codes: M, U, null zone and null value")
        << codes << "09007" << QList<int>{} << int(ReportOutcome::Written)
        << "APO/FPO Military|Urbanization|GMT|&nbsp\r\n"
        << QString() << QStringList{};
    // A null from a joined table also gives "&nbsp". The ';' after it is the template's own.
    QTest::newRow("null column of a joined table")
        << "#WaterArea#;#LandArea#"
        << "89101" << QList<int>{} << int(ReportOutcome::Written) << "&nbsp;5.379\r\n"
        << QString() << QStringList{};
    // The stored CityName holds its own keyword. It is put in once, and the inserted text is not
    // searched again.
    QTest::newRow("a value holding its own spot is put in once")
        << "#CityName#"
        << "00001" << QList<int>{} << int(ReportOutcome::Written) << "x#CITYNAME#y\r\n"
        << QString() << QStringList{};
    // When no record matches, the prompt names the ZIP and the query is still reported.
    QTest::newRow("ZIP not on file") << "#zipcode#"
                                     << "12345" << QList<int>{} << int(ReportOutcome::NoRecord) << QString()
                                     << "Select ZipPro.* From ZipPro Where ZipPro.ZipCode = '12345'"
                                     << QStringList{"There was no information on file for Zip code 12345.\r\n"
                                                    "Please try another Zip code."};
    // An empty ZIP gives a query on a single space and a different prompt.
    QTest::newRow("no ZIP") << "#zipcode#"
                            << "" << QList<int>{} << int(ReportOutcome::NoRecord) << QString()
                            << "Select ZipPro.* From ZipPro Where ZipPro.ZipCode = ' '"
                            << QStringList{"Please enter a Zip code before producing a report!"};
    // ZipPro holds 10001, as the code rows show, but the inner join with the table holding
    // Population finds no row. That gives the same NoRecord prompt.
    QTest::newRow("joined table without the ZIP")
        << "#Population#"
        << "10001" << QList<int>{} << int(ReportOutcome::NoRecord) << QString() << QString()
        << QStringList{"There was no information on file for Zip code "
                       "10001.\r\nPlease try another Zip code."};
}

void TestReportGenerator::fill()
{
    QFETCH(QString, templ);
    QFETCH(QString, zip);
    QFETCH(QList<int>, answers);
    QFETCH(int, kind);
    QFETCH(QString, output);
    QFETCH(QString, query);
    QFETCH(QStringList, shown);

    RecordingSink sink;
    sink.answers = answers;
    // The template ends in CR LF, and the filled text comes back with one more CR LF at its end,
    // which the comparison below adds.
    const ReportOutcome out = reports::fillReportText(templ + "\r\n", request(zip), m_db.get(), m_catalog, sink);
    // Prompts are compared for every row, including Cancelled and NoRecord rows whose text is not
    // checked.
    QCOMPARE(sink.texts, shown);
    QCOMPARE(int(out.kind), kind);
    if (kind == ReportOutcome::Written)
        QCOMPARE(out.text, output + "\r\n");
    if (!query.isEmpty())
        QCOMPARE(out.query, query);
}

void TestReportGenerator::writesReportFile()
{
    // Raw bytes, so the engine's reading of LF line ends and of 8-bit text is tested. The expected
    // file keeps the byte, turns LF into CR LF, ends the last line and adds one more CR LF.
    QFile t(m_env.home() + "templates/t.htm");
    QVERIFY(t.open(QIODevice::WriteOnly));
    t.write("<TITLE>Caf\xe9 #zipcode#</TITLE>\n#CityName#"); // LF only, no last line end, 8-bit e acute
    t.close();

    RecordingSink sink;
    auto r = request("89101");
    r.templateName = "t.htm";
    bool busy = false;
    // GenerateReport must call onBusy, and the check below fails if it does not.
    r.onBusy = [&busy] { busy = true; };
    const ReportOutcome out = reports::GenerateReport(r, m_db.get(), m_catalog, sink);
    QCOMPARE(int(out.kind), int(ReportOutcome::Written));
    QVERIFY(busy);
    QCOMPARE(QFileInfo(out.filePath).absolutePath() + "/", m_env.home() + "Reports/");
    QVERIFY(QFileInfo(out.filePath).fileName().startsWith("vell"));
    QVERIFY(out.filePath.endsWith(".tmp"));
    QFile f(out.filePath);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("<TITLE>Caf\xe9 89101</TITLE>\r\nLas Vegas\r\n\r\n"));

    // A second report for the same code has its own file.
    const ReportOutcome again = reports::GenerateReport(r, m_db.get(), m_catalog, sink);
    // Each report gets its own file name, so a second report does not overwrite the first. Both
    // files are removed, so the later empty-folder checks in nothingWritten hold.
    QVERIFY(again.filePath != out.filePath);
    QFile::remove(out.filePath);
    QFile::remove(again.filePath);
}

void TestReportGenerator::nothingWritten_data()
{
    QTest::addColumn<QString>("file");
    // A null array means no file is created. QByteArray("") creates an empty file, and both cases
    // give NoTemplate.
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<QString>("zip");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("kind");

    QTest::newRow("missing template") << "none.htm" << QByteArray() << "89101" << 0 << int(ReportOutcome::NoTemplate);
    QTest::newRow("empty template") << "empty.htm" << QByteArray("") << "89101" << 0 << int(ReportOutcome::NoTemplate);
    QTest::newRow("cancelled") << "bad.htm" << QByteArray("#nope#") << "89101" << int(msganswer::Cancel)
                               << int(ReportOutcome::Cancelled);
    QTest::newRow("ZIP not on file") << "z.htm" << QByteArray("#zipcode#") << "55555" << 0
                                     << int(ReportOutcome::NoRecord);
}

void TestReportGenerator::nothingWritten()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, zip);
    QFETCH(int, answer);
    QFETCH(int, kind);

    // isNull tells the missing-template row from the empty-template row.
    if (!content.isNull()) {
        QFile t(m_env.home() + "templates/" + file);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write(content);
    }
    RecordingSink sink;
    // An answer of 0 means no scripted answer, so every prompt gets OK.
    if (answer)
        sink.answers << answer;
    auto r = request(zip);
    r.templateName = file;
    const ReportOutcome out = reports::GenerateReport(r, m_db.get(), m_catalog, sink);
    QCOMPARE(int(out.kind), kind);
    // No path is returned and the Reports folder stays empty, so a run that stops leaves no
    // partial file.
    QVERIFY(out.filePath.isEmpty());
    QCOMPARE(QDir(m_env.home() + "Reports").entryList(QDir::Files), QStringList{});
    // NoTemplate shows no message. Prompts of the other kinds are not checked here.
    if (kind == ReportOutcome::NoTemplate)
        QCOMPARE(sink.texts, QStringList{});
}

// A value from the database is text in the page, never markup: no script of a record runs.
void TestReportGenerator::valuesAreHtmlText()
{
    // CityName holds markup, and MajorCity holds '&', double quotes and single quotes; '' in the
    // SQL literal stands for one single quote.
    QVERIFY(m_db->exec("INSERT INTO ZipPro VALUES ('00002', '<img src=x onerror=alert(1)>', 'A&B \"q\" ''s''', "
                       "NULL, 'NV', NULL, NULL, NULL, NULL, NULL, NULL)"));
    RecordingSink sink;
    const ReportOutcome out = reports::fillReportText("<p title=\"#MajorCity#\">#CityName#</p><i>#county#</i>\r\n",
                                                      request("00002"), m_db.get(), m_catalog, sink);
    QCOMPARE(int(out.kind), int(ReportOutcome::Written));
    // &, <, >, " and ' become entities. The null county still gives a bare "&nbsp".
    QCOMPARE(out.text, QStringLiteral("<p title=\"A&amp;B &quot;q&quot; &#39;s&#39;\">&lt;img src=x "
                                      "onerror=alert(1)&gt;</p><i>&nbsp</i>\r\n\r\n"));
    // The row is deleted, so later tests see the fixture as it was loaded.
    QVERIFY(m_db->exec("DELETE FROM ZipPro WHERE ZipCode = '00002'"));
}

// The one-pass fill gives what replacing keyword after keyword gave, for the shipped templates
// and for a template dense with keywords.
void TestReportGenerator::sameAsReplacingOneByOne_data()
{
    QTest::addColumn<QString>("templ");
    // Each shipped .htm file becomes one row, read with the engine's own readTemplate.
    const QDir shipped(QStringLiteral(VELLZIP_SOURCE_DIR "/resources/templates"));
    for (const QString& name : shipped.entryList({"*.htm"}, QDir::Files))
        QTest::newRow(qPrintable(name)) << reports::readTemplate(shipped.filePath(name));
    QString dense;
    // 2000 lines mix known, unknown, reserved and side-by-side keywords. Each #nothere# prompts
    // and is answered OK by the empty queue.
    for (int i = 0; i < 2000; ++i)
        dense += "#ZipCode#,#date#;#Population#|#TimeZone##CityName#<#nothere#>#TIGERMAP#\r\n";
    QTest::newRow("dense") << dense;
}

void TestReportGenerator::sameAsReplacingOneByOne()
{
    QFETCH(QString, templ);
    QVERIFY(!templ.isEmpty());
    RecordingSink sink;
    const ReportOutcome out = reports::fillReportText(templ, request("89101"), m_db.get(), m_catalog, sink);
    QCOMPARE(int(out.kind), int(ReportOutcome::Written));

    // Keyword after keyword, as the engine did before: the fixed ones, then each field.
    QString expected = templ;
    // The expected text is built in the older order: pairing and upper-casing first, then DATE and
    // IMGPATH, then each field of the query the fill really ran.
    reports::pairKeywords(expected);
    reports::replaceKeyword(expected, "DATE", fmt::shortDate(QDate(2026, 3, 4)));
    reports::replaceKeyword(expected, "IMGPATH", m_env.home() + "Reports/images");
    auto rs = m_db->query(out.query);
    QVERIFY(rs && rs->RecordCount() == 1);
    for (int i = 0; i < rs->fieldCount(); ++i) {
        QString name = rs->field(i).name.toUpper();
        // Strips a table prefix, so "ZIPPRO.ZIPCODE" becomes "ZIPCODE". With no '.', indexOf gives
        // -1, plus one is 0, and the whole name is kept.
        name = name.mid(name.indexOf('.') + 1);
        const QVariant v = rs->value(i);
        const QString shown = reports::fieldDisplayText(name, v);
        // A null value keeps its display text unescaped, as "&nbsp", and every other value is
        // escaped, matching valuesAreHtmlText.
        reports::replaceKeyword(expected, name, v.isNull() ? shown : reports::htmlEscaped(shown));
    }
    QCOMPARE(out.text, expected + "\r\n");
}

void TestReportGenerator::cancelledFillWritesNothing()
{
    QString templ;
    // Ten thousand keywords give the fill a sizeable amount of work to cancel.
    for (int i = 0; i < 10000; ++i)
        templ += "#ZipCode# ";
    RecordingSink sink;
    ReportOutcome planned;
    auto r = request("89101");
    // The plan is made first; planned receives the outcome when planning stops early.
    const auto plan = reports::planReport(templ, r, m_catalog, sink, planned);
    QVERIFY(plan);
    JobControl control;
    // The job is cancelled before produceReport starts, so it must return Cancelled and write no
    // file.
    control.cancel();
    const ReportOutcome out = reports::produceReport(*plan, r, m_db.get(), control, true);
    QCOMPARE(int(out.kind), int(ReportOutcome::Cancelled));
    QVERIFY(out.filePath.isEmpty());
    QCOMPARE(QDir(m_env.home() + "Reports").entryList(QDir::Files), QStringList{});
}

QTEST_GUILESS_MAIN(TestReportGenerator)
#include "tst_reportgenerator.moc"
