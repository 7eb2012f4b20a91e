/*
 * Checks report definitions end to end: parsing the .rpt text with its line-numbered errors and
 * size limits, building rows from the tables of an SQL fixture with links, sorting, grouping,
 * decoding, distinct rows and number pictures, splitting rows into pages with headers and footers,
 * and running every template and report in the resources folder against the default data. The
 * build helper follows the order a caller has to keep: parse the definition, query each listed
 * table, pair each name with its record set, parse an optional selection formula, then call
 * buildReportRows. The record sets stay in a vector the caller owns, while ReportTables holds
 * pointers into it.
 */
#include "TestEnv.h"

#include "core/common/Formats.h"
#include "core/common/MessageSink.h"
#include "core/data/ColumnCatalog.h"
#include "core/reports/ReportBuilder.h"
#include "core/reports/ReportCatalog.h"
#include "core/reports/ReportGenerator.h"

#include <QDir>
#include <QTest>

using namespace vz;
using reports::ReportLine;

namespace {

// Records every message text and answers Cancel, so a template that shows any message is caught by
// the empty check in shippedTemplates.
class RecordingSink : public MessageSink
{
public:
    QStringList texts;
    int messageBox(const QString& text, const QString&, int) override
    {
        texts << text;
        return msganswer::Cancel;
    }
};

// A line starting with ';' is a remark the parser passes over. A Column entry is field, heading,
// width and alignment separated by bars; the Group entry gives the field, the header text and the
// footer text, whose braces the builder fills in. The Link joins each ZipPro row to the State row
// of the same code.
const char* kByState = "; test\n"
                       "Title: ZIPs by State\n"
                       "Table: State\n"
                       "Table: ZipPro\n"
                       "Link: State.St = ZipPro.State\n"
                       "Column: ZipPro.ZipCode | ZIP | 6\n"
                       "Column: ZipPro.MajorCity | City | 20\n"
                       "Column: ZipPro.TimeZone | Zone | 4 | right\n"
                       "Sort: ZipPro.ZipCode desc\n"
                       "Group: ZipPro.State | {ZipPro.State} {State.State} | {count} in {value}\n"
                       "PageFooter: Page {page} of {pages}\n"
                       "ReportFooter: {count} ZIP codes\n";

/// Rows of a report as "cells|...", with the group header before the first row of each group.
QStringList flatten(const std::vector<reports::ReportRow>& rows)
{
    QStringList out;
    // A control character no test group uses, so the first row always gets a header line; a report
    // without Group shows "[]" once.
    QString group = "\x01";
    for (const auto& r : rows) {
        // A header line appears only when the group value changes, so neighbouring rows of one
        // group share it.
        if (r.groupValue != group)
            out << "[" + r.groupHeader + "]";
        group = r.groupValue;
        out << r.cells.join('|');
    }
    return out;
}

} // namespace

class TestReportDefinition : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parseErrors_data();
    void parseErrors();
    void oversizedFile();
    void rows_data();
    void rows();
    void missingTable();
    void pages();
    void shippedTemplates();
    void shippedReports();

private:
    // Runs a definition against the fixture database the way a caller does, passing any parse or
    // query error on.
    Result<std::vector<reports::ReportRow>> build(const QString& text, const QString& formula);

    TestEnv m_env;
    // Opened once in initTestCase and shared by every row.
    data::DatabasePtr m_db;
};

void TestReportDefinition::initTestCase()
{
    auto db = TestEnv::databaseFromSql(m_env.tempPath() + "reports.db", TestEnv::fixture("reports/reports.sql"));
    QVERIFY(db.has_value());
    m_db = *db;
}

void TestReportDefinition::parseErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    // Errors tied to one line name it; whole-definition checks, such as no table or no column, do
    // not.
    QTest::newRow("unknown entry") << "Table: ZipPro\nColour: red\n"
                                   << "Line 2: unknown entry \"Colour\"";
    QTest::newRow("no colon") << "Table ZipPro\n"
                              << "Line 1: expected \"Entry: value\"";
    QTest::newRow("field without table") << "Table: ZipPro\nColumn: ZipCode\n"
                                         << "Line 2: \"ZipCode\" is not written Table.Column";
    QTest::newRow("bad width") << "Table: ZipPro\nColumn: ZipPro.ZipCode | ZIP | wide\n"
                               << "Line 2: the width must be a number from 1 to 200";
    QTest::newRow("no table") << "Column: ZipPro.ZipCode\n"
                              << "The report names no table.";
    QTest::newRow("no column") << "Table: ZipPro\n"
                               << "The report names no column.";
    QTest::newRow("column of an unlisted table") << "Table: ZipPro\nColumn: State.St\n"
                                                 << "State.St names a table the report does not list.";

    // What a definition sent by someone may ask for is bounded, before any row is built.
    auto repeated = [](const QString& line, int n) {
        QString text;
        for (int i = 0; i < n; ++i)
            text += line;
        return text;
    };
    // The 1000-character limit on an entry is hit first, so the picture limit is never reached.
    QTest::newRow("a 200 kB number picture")
        << "Table: ZipPro\nColumn: ZipPro.Latitude | Lat | 10 | right | " + QString(200000, QLatin1Char('#')) + "\n"
        << "Line 2: an entry may be at most 1000 characters long";
    // One character over the 64-character picture limit.
    QTest::newRow("a long number picture")
        << "Table: ZipPro\nColumn: ZipPro.Latitude | Lat | 10 | right | " + QString(65, QLatin1Char('0')) + "\n"
        << "Line 2: a number picture may be at most 64 characters long";
    QTest::newRow("20,000 columns") << "Table: ZipPro\n" + repeated("Column: ZipPro.ZipCode\n", 20000)
                                    << "Line 102: a report may have at most 100 columns";
    // 49,999 keys plus the last make 50,000 on one line, and the limit is counted within that
    // line.
    QTest::newRow("50,000 sort keys")
        << "Table: ZipPro\nColumn: ZipPro.ZipCode\nSort: " + repeated("ZipPro.ZipCode, ", 49999) + "ZipPro.State\n"
        << "Line 3: a report may have at most 16 sort keys";
    QTest::newRow("sort keys over several lines")
        << "Table: ZipPro\nColumn: ZipPro.ZipCode\n" + repeated("Sort: ZipPro.ZipCode, ZipPro.State\n", 9)
        << "Line 11: a report may have at most 16 sort keys";
    // Sixteen tables are allowed; the seventeenth line fails.
    QTest::newRow("many tables") << repeated("Table: ZipPro\n", 17) << "Line 17: a report may have at most 16 tables";
    // The entry-length limit covers the title too.
    QTest::newRow("a long title") << "Title: " + QString(1001, QLatin1Char('t')) + "\nTable: ZipPro\n"
                                  << "Line 1: an entry may be at most 1000 characters long";
}

void TestReportDefinition::oversizedFile()
{
    // 37 bytes of valid text plus a mebibyte of ';' come to 1048613 bytes, over the limit of
    // 1048576, so the file is refused by size before its text matters.
    const QString path = m_env.tempPath() + "big.rpt";
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Table: ZipPro\nColumn: ZipPro.ZipCode\n");
    f.write(QByteArray(1024 * 1024, ';'));
    f.close();
    const auto def = reports::loadReportDefinition(path);
    QVERIFY(!def);
    QCOMPARE(def.error().description, QStringLiteral("A report definition may be at most 1048576 bytes long."));
}

void TestReportDefinition::parseErrors()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    // Parsing alone, with no database involved.
    const auto def = reports::parseReportDefinition(text);
    QVERIFY(!def.has_value());
    QCOMPARE(def.error().description, error);
}

Result<std::vector<reports::ReportRow>> TestReportDefinition::build(const QString& text, const QString& formula)
{
    auto def = reports::parseReportDefinition(text);
    if (!def)
        return std::unexpected(def.error());
    std::vector<data::RecordSet> sets;
    for (const QString& t : def->tables) {
        // The table name goes in square brackets so names with blanks still make a valid query.
        auto rs = m_db->query("Select * From [" + t + "]");
        if (!rs)
            return std::unexpected(rs.error());
        // Every set is stored before any pointer is taken, so growing the vector cannot leave a
        // pointer dangling.
        sets.push_back(*rs);
    }
    reports::ReportTables tables;
    for (qsizetype i = 0; i < def->tables.size(); ++i)
        tables.emplace_back(def->tables[i], &sets[static_cast<std::size_t>(i)]);
    std::optional<reports::SelectionFilter> filter;
    // An empty formula means no filter and every row; a formula that fails to parse also leaves no
    // filter.
    if (!formula.isEmpty())
        filter = reports::parseSelectionFormula(formula);
    return reports::buildReportRows(*def, tables, filter);
}

void TestReportDefinition::rows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QStringList>("expected");

    // Groups come in order of state, and within Nevada the ZIPs run downward as the Sort entry
    // asks: 89501, 89101, 00001; the empty zone of 00001 stays empty.
    QTest::newRow("California and Nevada, grouped, sorted within the group")
        << kByState << "{ZipPro.State} in ['CA', 'NV']"
        << QStringList{"[CA California]", "90210|Beverly Hills|8", "[NV Nevada]",
                       "89501|Reno|8",    "89101|Las Vegas|8",     "00001|Odd|"};
    // AE has no State row, so its header is the code followed by an empty name, "AE ".
    QTest::newRow("no formula: every row, a group without a State row") << kByState << ""
                                                                        << QStringList{"[AE ]",
                                                                                       "09007|APO|",
                                                                                       "[CA California]",
                                                                                       "90210|Beverly Hills|8",
                                                                                       "[CO Colorado]",
                                                                                       "80202|Denver|7",
                                                                                       "[HI Hawaii]",
                                                                                       "96701|Aiea|10",
                                                                                       "[IL Illinois]",
                                                                                       "60601|Chicago|6",
                                                                                       "[NV Nevada]",
                                                                                       "89501|Reno|8",
                                                                                       "89101|Las Vegas|8",
                                                                                       "00001|Odd|",
                                                                                       "[NY New York]",
                                                                                       "10001|New York|5"};
    // Rows with the same values appear once, including the one with both fields empty; zones sort
    // as numbers, 10 after 8, where text order would put "10" first.
    QTest::newRow("distinct, numbers sorted as numbers")
        << "Table: ZipPro\nColumn: ZipPro.TimeZone\nColumn: ZipPro.DaylightSavings\nDistinct: yes\n"
           "Sort: ZipPro.TimeZone\n"
        << "" << QStringList{"[]", "|", "5|Y", "6|Y", "7|Y", "8|Y", "10|N"};
    // Codes show as their decoded texts, yet groups follow the stored TimeZone values, not the
    // alphabetical order of the decoded names.
    QTest::newRow("decoded codes, sorted by the stored value")
        << "Table: ZipPro\nColumn: ZipPro.State\nColumn: ZipPro.Classification\n"
           "Decode: ZipPro.TimeZone, ZipPro.Classification\nGroup: ZipPro.TimeZone\nSort: ZipPro.State\n"
        << "{ZipPro.State} in ['NY', 'HI', 'AE', 'CO']" << QStringList{"[GMT]",
                                                                       "AE|APO/FPO Military",
                                                                       "[Eastern Standard Time]",
                                                                       "NY|Unique",
                                                                       "[Mountain Standard Time]",
                                                                       "CO|Non-Unique",
                                                                       "[GMT10]",
                                                                       "HI|PO Box ZIP"};
    // The first Table drives the rows and ZipPro supplies the city through the link; the filter on
    // ZipPro.State still limits the rows.
    QTest::newRow("driving table with a lookup, largest first")
        << "Table: ZipDemographic\nTable: ZipPro\nLink: ZipPro.ZipCode = ZipDemographic.ZipCode\n"
           "Column: ZipDemographic.ZipCode\nColumn: ZipPro.MajorCity\nColumn: ZipDemographic.Population\n"
           "Sort: ZipDemographic.Population desc\n"
        << "{ZipPro.State} in ['NV']" << QStringList{"[]", "89101|Las Vegas|44134", "89501|Reno|4800"};
    // The #0.0 picture formats Density to one decimal but leaves the ZIP text as it is, and an
    // empty WaterArea stays empty despite its 0.00 picture.
    QTest::newRow("number pictures; texts and empty values keep their form")
        << "Table: ZipDemographic\nTable: ZipPro\nLink: ZipPro.ZipCode = ZipDemographic.ZipCode\n"
           "Column: ZipDemographic.ZipCode | ZIP | 6 | left | #0.0\n"
           "Column: ZipDemographic.Density | Density | 8 | right | #0.0\n"
           "Column: ZipDemographic.WaterArea | Water | 8 | right | 0.00\nSort: ZipDemographic.ZipCode\n"
        << "{ZipPro.State} in ['NV']" << QStringList{"[]", "89101|8204.8|", "89501|3400.2|"};
}

void TestReportDefinition::rows()
{
    QFETCH(QString, text);
    QFETCH(QString, formula);
    QFETCH(QStringList, expected);
    const auto rows = build(text, formula);
    QVERIFY2(rows.has_value(), qPrintable(rows ? QString() : rows.error().description));
    QCOMPARE(flatten(*rows), expected);
}

void TestReportDefinition::missingTable()
{
    // A table missing from the database fails the build, and the error names it.
    const auto rows =
        build("Table: ZipPro\nTable: Nowhere\nLink: Nowhere.Z = ZipPro.ZipCode\nColumn: ZipPro.ZipCode\n", "");
    QVERIFY(!rows.has_value());
    QVERIFY(rows.error().description.contains("Nowhere"));
    const auto column = build("Table: ZipPro\nColumn: ZipPro.NoSuchColumn\n", "");
    QVERIFY(!column.has_value());
    QCOMPARE(column.error().description, QString("The table ZipPro has no column NoSuchColumn."));
}

void TestReportDefinition::pages()
{
    const auto def = reports::parseReportDefinition(kByState);
    QVERIFY(def.has_value());
    const auto rows = build(kByState, "");
    QVERIFY(rows.has_value());
    const QDate date(2026, 3, 4);
    // Ten lines per page, few enough that the nine rows spread over several pages.
    const auto doc = reports::paginate(*def, *rows, 10, date);

    QStringList lines;
    for (const auto& page : doc.pages) {
        lines << QString("-- page %1").arg(page.number);
        // Every page is padded to exactly ten lines, blank lines included.
        QCOMPARE(int(page.lines.size()), 10);
        for (const auto& l : page.lines) {
            if (l.kind == ReportLine::Blank)
                continue;
            // Detail and heading lines carry cells, the others one text; blanks are skipped so the
            // expected list shows only content.
            lines << (l.kind == ReportLine::Detail || l.kind == ReportLine::Headings ? l.cells.join('|') : l.text);
        }
    }
    // The title opens page 1 only, headings open every page, each page ends with its page footer,
    // and the report footer sits alone on page 5.
    const QStringList expected{
        "-- page 1", "ZIPs by State", "ZIP|City|Zone", "AE ", "09007|APO|", "1 in AE", "CA California",
        "90210|Beverly Hills|8", "Page 1 of 5",
        // A group header never ends a page, and a page that goes on with a group repeats its header.
        "-- page 2", "ZIP|City|Zone", "1 in CA", "CO Colorado", "80202|Denver|7", "1 in CO", "HI Hawaii",
        "96701|Aiea|10", "Page 2 of 5", "-- page 3", "ZIP|City|Zone", "1 in HI", "IL Illinois", "60601|Chicago|6",
        "1 in IL", "NV Nevada", "89501|Reno|8", "Page 3 of 5", "-- page 4", "ZIP|City|Zone", "NV Nevada (continued)",
        "89101|Las Vegas|8", "00001|Odd|", "3 in NV", "NY New York", "10001|New York|5", "1 in NY", "Page 4 of 5",
        "-- page 5", "ZIP|City|Zone", "9 ZIP codes", "Page 5 of 5"};
    QCOMPARE(lines, expected);
    // rowCount counts detail rows only, the nine behind "9 ZIP codes".
    QCOMPARE(doc.rowCount, 9);
}

void TestReportDefinition::shippedTemplates()
{
    // Fails with this message when the default data has not been built.
    QVERIFY2(!TestEnv::defaultDataDir().isEmpty(), "default data not built");
    auto db = data::Database::open(TestEnv::defaultDataDir() + "vellZipMaster.db", data::Database::Mode::ReadOnly);
    QVERIFY(db.has_value());
    auto catalog = data::ColumnCatalog::build(**db);
    QVERIFY(catalog.has_value());
    // Templates are read from the source tree, so each shipped template is checked.
    const QString folder = QStringLiteral(VELLZIP_SOURCE_DIR "/resources/");
    const QStringList names = reports::ListCustomReports(folder);
    QVERIFY(names.contains("details.htm"));
    QVERIFY(names.size() >= 3);
    for (const QString& name : names) {
        // For each template: a title, no message to the user, a written result with no '#'
        // placeholder left, and the city of ZIP 89101 filled in.
        const QString text = reports::readTemplate(folder + "templates/" + name);
        QVERIFY2(!reports::templateTitle(text).isEmpty(), qPrintable(name));
        RecordingSink sink;
        reports::ReportRequest request;
        request.zip = "89101";
        request.appFolder = folder;
        const auto out = reports::fillReportText(text, request, db->get(), *catalog, sink);
        QVERIFY2(sink.texts.isEmpty(), qPrintable(name + ": " + sink.texts.join(' ')));
        QCOMPARE(int(out.kind), int(reports::ReportOutcome::Written));
        QVERIFY2(!out.text.contains('#'), qPrintable(name));
        QVERIFY(out.text.contains("Las Vegas"));
    }
}

void TestReportDefinition::shippedReports()
{
    QVERIFY2(!TestEnv::defaultDataDir().isEmpty(), "default data not built");
    auto db = data::Database::open(TestEnv::defaultDataDir() + "vellZipMaster.db", data::Database::Mode::ReadOnly);
    QVERIFY(db.has_value());
    const QString folder = QStringLiteral(VELLZIP_SOURCE_DIR "/resources/Reports/");
    // Each shipped definition must load, build at least one Nevada row from the default data and
    // paginate.
    const QStringList names = QDir(folder).entryList({"*.rpt"}, QDir::Files);
    QVERIFY(names.size() >= 3);
    for (const QString& name : names) {
        auto def = reports::loadReportDefinition(folder + name);
        QVERIFY2(def.has_value(), qPrintable(name + ": " + (def ? QString() : def.error().description)));
        std::vector<data::RecordSet> sets;
        for (const QString& t : def->tables) {
            auto rs = (*db)->query("Select * From [" + t + "]");
            QVERIFY2(rs.has_value(), qPrintable(t));
            sets.push_back(*rs);
        }
        reports::ReportTables tables;
        for (qsizetype i = 0; i < def->tables.size(); ++i)
            tables.emplace_back(def->tables[i], &sets[static_cast<std::size_t>(i)]);
        // Every shipped report can be limited to states through its last table.
        auto columns = (*db)->columns(def->tables.last());
        QVERIFY(columns.has_value());
        const QString column = reports::findStateColumn(*columns);
        QVERIFY2(!column.isEmpty(), qPrintable(name));
        const auto filter =
            reports::parseSelectionFormula(reports::selectionFormula(def->tables.last(), column, "['NV']"));
        const auto rows = reports::buildReportRows(*def, tables, filter);
        QVERIFY2(rows.has_value(), qPrintable(name + ": " + (rows ? QString() : rows.error().description)));
        QVERIFY2(!rows->empty(), qPrintable(name));
        // The current date only appears in the printed pages, which are checked here just for
        // being there.
        const auto doc = reports::paginate(*def, *rows, reports::linesPerPage(def->landscape), QDate::currentDate());
        QVERIFY(!doc.pages.empty());
    }
}

QTEST_GUILESS_MAIN(TestReportDefinition)
#include "tst_reportdefinition.moc"
