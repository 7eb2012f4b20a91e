/*
 * Tests the zip-code helpers against a four-row ZipPro fixture. SqlQuote makes a string literal
 * and SqlBracket a quoted name. ValidateZipCode and GetZipLocation look codes up, and ShowDbError
 * and ShowNoInfoMessage build the message boxes. All messages go to a MessageSink; the
 * RecordingSink here keeps each box so text, title and style can be checked. Quoted values are
 * also run through SQLite, to show they read back unchanged and leave the table whole. The last
 * test requires the built default database and opens it read-only.
 */
#include "TestEnv.h"
#include "core/common/MessageSink.h"
#include "core/data/Database.h"
#include "core/data/ZipLookup.h"

#include <QTest>

using namespace vz;
using namespace vz::data;

namespace {

// Shows nothing: each messageBox call is kept in boxes and answered with Ok, so tests can count
// and inspect the messages.
class RecordingSink : public MessageSink
{
public:
    struct Box
    {
        QString text;
        QString title;
        int style;
    };
    int messageBox(const QString& text, const QString& title, int style) override
    {
        boxes.append({text, title, style});
        return msganswer::Ok;
    }
    QList<Box> boxes;
};

// ZipCode compares without regard to case. The APO row has Null coordinates, and the 99999 row
// holds text in Latitude so that reading it as a coordinate fails. The four rows are counted again
// after the quoting tests.
const char* const kFixture = R"(
CREATE TABLE ZipPro (ZipCode VARCHAR(5) COLLATE NOCASE, CityName VARCHAR(28), MajorCity VARCHAR(28),
                     State VARCHAR(2), Latitude DOUBLE, Longitude DOUBLE);
INSERT INTO ZipPro VALUES ('89101', 'Las Vegas', 'Las Vegas', 'NV', 36.17279, -115.12234);
INSERT INTO ZipPro VALUES ('10001', 'New York', 'New York', 'NY', 40.75064, -73.99728);
INSERT INTO ZipPro VALUES ('09002', 'APO', 'APO', 'AE', NULL, NULL);
INSERT INTO ZipPro VALUES ('99999', 'Nowhere', 'Nowhere', 'ZZ', 'north', -1);
)";

} // namespace

class TestZipLookup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sqlQuote_data();
    void sqlQuote();
    void sqlQuoteReadsBackExactly_data();
    void sqlQuoteReadsBackExactly();
    void sqlBracket_data();
    void sqlBracket();
    void validateZipCode_data();
    void validateZipCode();
    void validateWithoutConnection();
    void validateOnBrokenDatabase();
    void getZipLocation_data();
    void getZipLocation();
    void getZipLocationRaisesBadCoordinate();
    void showDbError_data();
    void showDbError();
    void noInfoMessage();
    void defaultDataLookup();

private:
    TestEnv m_env;
    DatabasePtr m_db;
};

void TestZipLookup::initTestCase()
{
    auto db = TestEnv::databaseFromSql(m_env.tempPath() + QStringLiteral("zips.db"), QString::fromUtf8(kFixture));
    QVERIFY2(db.has_value(), qPrintable(db ? QString() : db.error().description));
    m_db = *db;
}

void TestZipLookup::sqlQuote_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "89101" << "'89101'";
    // Outer blanks are trimmed, inner ones kept, and the result is wrapped in apostrophes.
    QTest::newRow("outer blanks dropped, inner kept") << "  Las Vegas  " << "'Las Vegas'";
    // Empty or blank-only input gives one blank between apostrophes, never an empty literal.
    QTest::newRow("empty") << "" << "' '";
    QTest::newRow("blanks only") << "   " << "' '";
    // Apostrophes are doubled; double quotes are left alone, since only an apostrophe ends the
    // literal.
    QTest::newRow("apostrophe doubled") << "O'Neil" << "'O''Neil'";
    QTest::newRow("double quote kept") << "say \"hi\"" << "'say \"hi\"'";
    QTest::newRow("both quotes") << "x\" OR 1=1 OR \"'" << "'x\" OR 1=1 OR \"'''";
    // Every apostrophe is doubled, e.g. the leading one becomes three in a row with the opening
    // quote, so the whole text stays one literal.
    QTest::newRow("closing attempt") << "' OR '1'='1" << "''' OR ''1''=''1'";
}

void TestZipLookup::sqlQuote()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(SqlQuote(value), expected);
}

void TestZipLookup::sqlQuoteReadsBackExactly_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("apostrophe") << "O'Neil" << "O'Neil";
    QTest::newRow("both quotes") << "x\" OR 1=1 OR \"'" << "x\" OR 1=1 OR \"'";
    QTest::newRow("statement end") << "'; DROP TABLE ZipPro; --" << "'; DROP TABLE ZipPro; --";
    QTest::newRow("comment and brackets") << "a]/* [b */ --c" << "a]/* [b */ --c";
    QTest::newRow("lone quotes") << "'''\"\"\"" << "'''\"\"\"";
    // Two blanks read back as the single blank that SqlQuote puts in place of blank-only input.
    QTest::newRow("blanks") << "  " << " ";
    QTest::newRow("unicode") << QStringLiteral("Mayag\u00fcez \u00e9") << QStringLiteral("Mayag\u00fcez \u00e9");
}

void TestZipLookup::sqlQuoteReadsBackExactly()
{
    QFETCH(QString, value);
    QFETCH(QString, readBack);
    // Selecting the literal makes SQLite parse it, so the read-back proves the quoting holds.
    auto rs = m_db->query(QStringLiteral("select ") + SqlQuote(value) + QStringLiteral(" as v"));
    QVERIFY2(rs.has_value(), qPrintable(rs ? QString() : rs.error().description));
    QCOMPARE(rs->RecordCount(), 1);
    QCOMPARE(rs->value(0).toString(), readBack);
    // The table is still there and whole after any of these went through a WHERE clause.
    auto n = m_db->count(QStringLiteral("select ZipCode from ZipPro where ZipCode = ") + SqlQuote(value));
    QVERIFY(n.has_value());
    QCOMPARE(*n, 0);
    QCOMPARE(*m_db->count(QStringLiteral("select * from ZipPro")), 4);
}

void TestZipLookup::sqlBracket_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("name with blank") << "Household Income" << "[Household Income]";
    QTest::newRow("trimmed") << "  ZipPro " << "[ZipPro]";
    // A blank or empty name gives an empty string rather than empty brackets.
    QTest::newRow("blanks only") << "   " << "";
    QTest::newRow("empty") << "" << "";
    // SQLite's bracket form ends at the first "]"; such a name takes the backtick form.
    QTest::newRow("closing bracket") << " Odd]Name " << "`Odd]Name`";
    // In the backtick form, backticks inside the name are doubled.
    QTest::newRow("closing bracket and backtick") << "a`]" << "`a``]`";
    // Quotes and a semicolon cannot end a bracketed name, so the plain bracket form is kept.
    QTest::newRow("quotes and semicolon stay in brackets") << "O'Neil \"x\";" << "[O'Neil \"x\";]";
}

void TestZipLookup::sqlBracket()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(SqlBracket(name), expected);
}

void TestZipLookup::validateZipCode_data()
{
    QTest::addColumn<QString>("zip");
    QTest::addColumn<bool>("valid");
    QTest::newRow("on file") << "89101" << true;
    // Blanks around a code are trimmed before lookup.
    QTest::newRow("on file, blanks around") << " 10001 " << true;
    QTest::newRow("not on file") << "00000" << false;
    QTest::newRow("city name") << "Las Vegas" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("injection with both quotes") << "x\" OR 1=1 OR \"'" << false;
    QTest::newRow("injection with apostrophes") << "' OR '1'='1" << false;
    // A real code followed by an apostrophe clause still fails, because the whole text is compared
    // as one literal.
    QTest::newRow("injection after a code") << "89101' OR 'a'='a" << false;
}

void TestZipLookup::validateZipCode()
{
    QFETCH(QString, zip);
    QFETCH(bool, valid);
    RecordingSink sink;
    QCOMPARE(ValidateZipCode(m_db.get(), zip, sink), valid);
    // A code that is simply not found raises no message box, whatever the text held.
    QVERIFY(sink.boxes.isEmpty());
}

void TestZipLookup::validateWithoutConnection()
{
    RecordingSink sink;
    // With no connection, the one Critical box starts with error number 3709 and names the
    // procedure on its own line.
    QVERIFY(!ValidateZipCode(nullptr, QStringLiteral("89101"), sink));
    QCOMPARE(sink.boxes.size(), 1);
    QCOMPARE(sink.boxes[0].style, msgstyle::Critical);
    QVERIFY(sink.boxes[0].text.startsWith(QStringLiteral("Error: 3709 ")));
    QVERIFY(sink.boxes[0].text.contains(QStringLiteral("\r\nValidateZipCode\r\n")));
}

void TestZipLookup::validateOnBrokenDatabase()
{
    // A database without a ZipPro table makes the lookup query fail.
    auto db = TestEnv::databaseFromSql(m_env.tempPath() + QStringLiteral("empty.db"),
                                       QStringLiteral("CREATE TABLE Other (x INTEGER);"));
    QVERIFY(db.has_value());
    RecordingSink sink;
    QVERIFY(!ValidateZipCode(db->get(), QStringLiteral("89101"), sink));
    QCOMPARE(sink.boxes.size(), 1);
    QCOMPARE(sink.boxes[0].title, kProductTitle);
    QCOMPARE(sink.boxes[0].style, msgstyle::Critical);
    // That failure carries a negative error number and so gets the corrupt-database advice, titled
    // kProductTitle.
    QVERIFY(sink.boxes[0].text.startsWith(QStringLiteral("Error: -")));
    QVERIFY(sink.boxes[0].text.contains(QStringLiteral("This database appears to be invalid or corrupt.  ")));
}

void TestZipLookup::getZipLocation_data()
{
    QTest::addColumn<QString>("zip");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("state");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::newRow("on file") << "89101" << true << "Las Vegas" << "NV" << 36.17279 << -115.12234;
    QTest::newRow("not on file") << "12345" << false << "" << "" << 0.0 << 0.0;
    // The code is stored in the record exactly as given, not trimmed or padded, and is not found.
    QTest::newRow("kept unformatted") << " 123" << false << "" << "" << 0.0 << 0.0;
    QTest::newRow("hostile") << "x\" OR 1=1 OR \"'" << false << "" << "" << 0.0 << 0.0;
    // Null coordinates read as 0.0, and the row still counts as found.
    QTest::newRow("no coordinates on file") << "09002" << true << "APO" << "AE" << 0.0 << 0.0;
}

void TestZipLookup::getZipLocation()
{
    QFETCH(QString, zip);
    QFETCH(bool, found);
    QFETCH(QString, city);
    QFETCH(QString, state);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    // Start from a filled record: a miss must clear what was there.
    ZipLocation location{QStringLiteral("x"), QStringLiteral("Old City"), QStringLiteral("OS"), 1.0, 2.0};
    // The value tells found or not; an error is returned only when the read itself fails.
    auto result = GetZipLocation(*m_db, zip, location);
    QVERIFY(result.has_value());
    QCOMPARE(*result, found);
    // ZipCode takes the input on a hit and on a miss alike, while the other fields are cleared on
    // a miss.
    QCOMPARE(location.ZipCode, zip);
    QCOMPARE(location.MajorCity, city);
    QCOMPARE(location.State, state);
    QCOMPARE(location.Latitude, latitude);
    QCOMPARE(location.Longitude, longitude);
}

void TestZipLookup::getZipLocationRaisesBadCoordinate()
{
    ZipLocation location;
    // Text in the Latitude column yields error number 13 instead of a found row.
    auto result = GetZipLocation(*m_db, QStringLiteral("99999"), location);
    QVERIFY(!result.has_value());
    QCOMPARE(result.error().number, 13);

    auto other = TestEnv::databaseFromSql(m_env.tempPath() + QStringLiteral("nozip.db"),
                                          QStringLiteral("CREATE TABLE Other (x INTEGER);"));
    QVERIFY(other.has_value());
    // A missing table gives a negative error number here too, as ValidateZipCode does.
    auto missing = GetZipLocation(**other, QStringLiteral("89101"), location);
    QVERIFY(!missing.has_value());
    QVERIFY(missing.error().number < 0);
}

void TestZipLookup::showDbError_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("customText");
    QTest::addColumn<QString>("expected");
    // The advice ends with kSupportAddress, which is the sink's default address.
    const QString advice = QStringLiteral("This database appears to be invalid or corrupt.  Please open another database or "
                                          "contact the vell Software support team through ") +
                           kSupportAddress;
    // Numbers of zero or below get the advice after "Error: number description", then the
    // procedure, each ending in CR LF; a positive number, as in the next row, gets no advice.
    QTest::newRow("negative") << -1 << "" << "Error: -1 Broken\r\nProc\r\n" + advice;
    QTest::newRow("zero") << 0 << "" << "Error: 0 Broken\r\nProc\r\n" + advice;
    QTest::newRow("positive") << 3021 << "" << "Error: 3021 Broken\r\nProc\r\n";
    // A non-empty custom text replaces the whole built message.
    QTest::newRow("custom text wins") << -5 << "Something else" << "Something else";
}

void TestZipLookup::showDbError()
{
    QFETCH(int, number);
    QFETCH(QString, customText);
    QFETCH(QString, expected);
    RecordingSink sink;
    ShowDbError(sink, number, QStringLiteral("Broken"), QStringLiteral("Proc"), customText, msgstyle::Critical);
    QCOMPARE(sink.boxes.size(), 1);
    QCOMPARE(sink.boxes[0].text, expected);
    // The title is the fixed product string, checked here literally.
    QCOMPARE(sink.boxes[0].title, QStringLiteral("vellZip Manager"));
    QCOMPARE(sink.boxes[0].style, msgstyle::Critical);
}

void TestZipLookup::noInfoMessage()
{
    RecordingSink sink;
    ShowNoInfoMessage(sink);
    QCOMPARE(sink.boxes.size(), 1);
    QCOMPARE(sink.boxes[0].text, QStringLiteral("There is no information on file for this Zip Code."));
    // This message uses the Information style, not Critical.
    QCOMPARE(sink.boxes[0].style, msgstyle::Information);

    // The advice names the address the sink was given, and the maker's page again for a blank one.
    sink.setSupportAddress(QStringLiteral("file:///help/support.html"));
    ShowDbError(sink, -1, QStringLiteral("x"), QStringLiteral("p"), QString(), msgstyle::Critical);
    // After setSupportAddress, the advice ends with the new address instead of the default.
    QVERIFY(sink.boxes.last().text.endsWith(QStringLiteral("file:///help/support.html")));
    sink.setSupportAddress(QStringLiteral("  "));
    // A blank address trims to nothing and falls back to kSupportAddress.
    QCOMPARE(sink.supportAddress(), kSupportAddress);
}

void TestZipLookup::defaultDataLookup()
{
    const QString dir = TestEnv::defaultDataDir();
    // An empty directory means the default data was not built, and the test fails with that
    // message.
    QVERIFY2(!dir.isEmpty(), "default data not built");
    // Read-only is enough, since both lookups only read.
    auto db = Database::open(dir + QStringLiteral("vellZipMaster.db"), Database::Mode::ReadOnly);
    QVERIFY(db.has_value());
    RecordingSink sink;
    QVERIFY(ValidateZipCode(db->get(), QStringLiteral("10001"), sink));
    // Text with quotes and OR clauses finds nothing and, like any miss, adds no box.
    QVERIFY(!ValidateZipCode(db->get(), QStringLiteral("x\" OR 1=1 OR \"'"), sink));
    QVERIFY(sink.boxes.isEmpty());
    ZipLocation location;
    auto found = GetZipLocation(**db, QStringLiteral("10001"), location);
    QVERIFY(found.has_value() && *found);
    QCOMPARE(location.State, QStringLiteral("NY"));
    // Only a rough range is checked, so small changes in the built data's coordinates do not fail
    // the test.
    QVERIFY(location.Latitude > 40.0 && location.Longitude < -73.0);
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestZipLookup)
#include "tst_ziplookup.moc"
