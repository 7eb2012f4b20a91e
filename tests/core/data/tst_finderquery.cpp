/*
 * Checks how buildFinderQuery turns the three finder boxes (zip, city, county) into a mode, a find
 * text and the exact SELECT text. It also checks the strings built by emptyFinderSql,
 * orderByColumn and browserSql. The data functions fill tables whose rows the test functions
 * compare one by one. The last test runs city texts full of quotes, wildcards and statement breaks
 * against a freshly built fixture database. It checks which zip codes come back and that the
 * ZipPro table still exists afterwards.
 */
#include "TestEnv.h"
#include "core/data/Database.h"
#include "core/data/FinderQuery.h"

#include <QTest>

using namespace vz::data;

// Lets FinderMode serve as a QTest column type in addColumn and QTEST.
Q_DECLARE_METATYPE(vz::data::FinderMode)

class tst_FinderQuery : public QObject
{
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void orderAndBrowser_data();
    void orderAndBrowser();
    void hostileTextStaysOneLiteral_data();
    void hostileTextStaysOneLiteral();
};

void tst_FinderQuery::texts_data()
{
    QTest::addColumn<QString>("zip");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("county");
    QTest::addColumn<FinderMode>("mode");
    QTest::addColumn<QString>("findText");
    QTest::addColumn<QString>("sql");

    // Zip mode selects four columns and ends in a LIKE on ZipCode; city and county modes use
    // placeSelect, which also selects MajorCity and adds their own condition.
    const QString zipSelect = "Select ZipCode,CityName,County,State from ZipPro Where ZipCode like ";
    const QString placeSelect = "Select ZipCode,CityName,MajorCity,County,State from ZipPro Where ";

    QTest::newRow("zip prefix") << "895" << "" << "" << FinderMode::Zip << "895"
                                << zipSelect + "'895%' order by ZipCode";
    // The zip box takes precedence: with all three boxes filled, the mode is Zip and the city and
    // county texts are dropped.
    QTest::newRow("zip box wins over the others")
        << "8" << "reno" << "washoe" << FinderMode::Zip << "8" << zipSelect + "'8%' order by ZipCode";
    // Digits alone do not switch the mode: a six-digit text in the city box is still matched
    // against CityName.
    QTest::newRow("six digits as a city") << "" << "123456" << "" << FinderMode::City << "123456"
                                          << placeSelect + "CityName like '123456%' order by CityName, ZipCode";
    // Text after the comma is the state, so "reno, nv" gives CityName like 'RENO%' and State =
    // 'NV', both upper-cased and the blank after the comma gone.
    QTest::newRow("city with state")
        << "" << "reno, nv" << "" << FinderMode::City << "reno, nv"
        << placeSelect + "CityName like 'RENO%' and State = 'NV' order by CityName, ZipCode";
    // Only the outer ends are trimmed, so the blank before the comma survives as 'LAS VEGAS %';
    // findText keeps the box text exactly as typed.
    QTest::newRow("blank before the comma stays in the pattern")
        << "" << "  las vegas ,nv " << "" << FinderMode::City << "  las vegas ,nv "
        << placeSelect + "CityName like 'LAS VEGAS %' and State = 'NV' order by CityName, ZipCode";
    // With every box empty the mode falls back to Zip and the pattern is a bare '%', which matches
    // every code.
    QTest::newRow("all boxes empty lists every code")
        << "" << "" << "" << FinderMode::Zip << "" << zipSelect + "'%' order by ZipCode";
    QTest::newRow("county") << "" << "" << "washoe" << FinderMode::County << "washoe"
                            << placeSelect + "County like 'WASHOE%' order by County, ZipCode";
    QTest::newRow("county with state")
        << "" << "" << "Bear Lake, id" << FinderMode::County << "Bear Lake, id"
        << placeSelect + "County like 'BEAR LAKE%' and State = 'ID' order by County, ZipCode";
    // Upper-casing must handle letters outside ASCII, turning ñ into Ñ.
    QTest::newRow("single-byte upper case") << "" << QString::fromUtf8("añasco") << "" << FinderMode::City
                                            << QString::fromUtf8("añasco")
                                            << placeSelect + QString::fromUtf8("CityName like 'AÑASCO%' order by "
                                                                               "CityName, ZipCode");
    // A zip box holding one blank still counts as filled, so the city is ignored; the blank then
    // trims away, leaving the pattern '%'.
    QTest::newRow("a blank box is not empty") << " " << "reno" << "" << FinderMode::Zip << " "
                                              << zipSelect + "'%' order by ZipCode";
}

void tst_FinderQuery::texts()
{
    QFETCH(QString, zip);
    QFETCH(QString, city);
    QFETCH(QString, county);
    // Only the three box texts go in; mode, findText and sql() are then checked against the row's
    // columns.
    const FinderQuery q = buildFinderQuery(zip, city, county);
    QTEST(q.mode, "mode");
    QTEST(q.findText, "findText");
    QTEST(q.sql(), "sql");
}

void tst_FinderQuery::orderAndBrowser_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The fixture has no code starting with ZZZ, so this query yields no rows but still carries
    // the four field names.
    QTest::newRow("empty finder query")
        << emptyFinderSql() << "Select ZipCode,CityName,County,State from ZipPro Where ZipCode like 'ZZZ%'";
    // The column name is trimmed and bracketed; a direction is appended with its case kept, as the
    // two descending rows show.
    QTest::newRow("ascending") << orderByColumn(" CityName ") << " order by [CityName]";
    QTest::newRow("descending from the pop-up") << orderByColumn("County", "desc") << " order by [County] desc";
    QTest::newRow("descending from the command") << orderByColumn("County", "Desc") << " order by [County] Desc";
    // The trimmed table name is bracketed and the where text is appended as given, so an empty one
    // leaves a trailing blank and a non-empty one follows after two blanks.
    QTest::newRow("table with a blank") << browserSql("Household Income", "") << "select * from [Household Income] ";
    QTest::newRow("geography with where clause")
        << browserSql(" ShapeQry ", " where ZipCode = '89501'") << "select * from [ShapeQry]  where ZipCode = '89501'";
}

// The strings were already built in the data function, so this only compares them.
void tst_FinderQuery::orderAndBrowser()
{
    QFETCH(QString, text);
    QTEST(text, "expected");
}

void tst_FinderQuery::hostileTextStaysOneLiteral_data()
{
    QTest::addColumn<QString>("city");
    QTest::addColumn<QStringList>("zips");
    // The fixture row O'BRIEN (96644) must match, which only happens if the apostrophe is doubled
    // inside the literal instead of ending it.
    QTest::newRow("apostrophe") << "o'brien" << QStringList{"96644"};
    QTest::newRow("apostrophe and state") << "o'brien, ap" << QStringList{"96644"};
    // The whole text must stay one LIKE pattern: no city starts with it, so no rows come back.
    QTest::newRow("injection attempt") << "x' or '1'='1" << QStringList{};
    QTest::newRow("statement break") << "x'; drop table ZipPro; --" << QStringList{};
    // Percent is not escaped and acts as a LIKE wildcard for any city; only the state NV limits
    // the result, to three codes.
    QTest::newRow("percent matches all") << "%, nv" << QStringList{"89431", "89501", "89502"};
    // Underscore likewise matches any single character, so "_ENO" finds both RENO codes.
    QTest::newRow("underscore is one character") << "_ENO" << QStringList{"89501", "89502"};
    // A 5000-character text must still give a statement that runs, simply matching nothing.
    QTest::newRow("very long text") << QString(5000, QLatin1Char('A')) << QStringList{};
    QTest::newRow("no match") << "nowhere" << QStringList{};
}

void tst_FinderQuery::hostileTextStaysOneLiteral()
{
    QFETCH(QString, city);
    // Each data row builds its own environment and database, so a row that damaged the table could
    // not affect the rows after it.
    TestEnv env;
    auto db = TestEnv::databaseFromSql(env.tempPath() + "finder.db", TestEnv::fixture("finder_zippro.sql"));
    QVERIFY2(db.has_value(), db ? "" : qPrintable(db.error().description));

    const FinderQuery q = buildFinderQuery({}, city, {});
    auto rs = (*db)->query(q.sql());
    QVERIFY2(rs.has_value(), rs ? "" : qPrintable(rs.error().description));
    QStringList zips;
    for (const auto& row : rs->rows())
        zips << row.at(0).toString();
    // Sorted because the query orders by CityName before ZipCode, and the percent row matches
    // several cities.
    zips.sort();
    QTEST(zips, "zips");
    // Proves the statement-break row did not drop the table.
    QVERIFY((*db)->hasTable("ZipPro"));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_FinderQuery)
#include "tst_finderquery.moc"
