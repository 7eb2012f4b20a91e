/*
 * Table-driven checks of the fmt formatting functions: 15- and 7-digit general text, sign-padded
 * numbers, picture masks, percentages, lenient number parsing, the strict numeric test, rounding
 * to int32, blank trimming and locale dates. Each _data function adds rows of input and expected
 * output, and its matching slot compares one call per row. pictureAwayFromHalves adds a random
 * cross-check of the "0.00" picture against std::to_chars fixed-point text.
 */
#include "core/common/Formats.h"

#include <QLocale>
#include <QTest>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>

using namespace vz;

namespace {
// Non-finite inputs for the general and rounding rows.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

class TestFormats : public QObject
{
    Q_OBJECT

private slots:
    void general_data();
    void general();
    void generalSingle_data();
    void generalSingle();
    void signPosition_data();
    void signPosition();
    void picture_data();
    void picture();
    void pictureAwayFromHalves();
    void percent_data();
    void percent();
    void numericValue_data();
    void numericValue();
    void isNumeric_data();
    void isNumeric();
    void roundToInt32_data();
    void roundToInt32();
    void trimBlanks_data();
    void trimBlanks();
    void dates();
};

void TestFormats::general_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // Up to 15 significant digits. 5/57 = 0.08771929824561403… keeps 877192982456140, and the
    // trailing zero is dropped. 5/60 shows 16 places after the point because its leading zero does
    // not count.
    QTest::newRow("5/57") << 5.0 / 57.0 << "0.087719298245614";
    QTest::newRow("5/60") << 5.0 / 60.0 << "0.0833333333333333";
    QTest::newRow("36.17") << 36.17 << "36.17";
    QTest::newRow("10") << 10.0 << "10";
    QTest::newRow("negative") << -76.998 << "-76.998";
    QTest::newRow("zero") << 0.0 << "0";
    // Negative zero prints with no sign.
    QTest::newRow("negative zero") << -0.0 << "0";
    // 0.1 + 0.2 is stored as 0.30000000000000004, which becomes 0.3 at 15 significant digits.
    QTest::newRow("binary noise rounded away") << 0.1 + 0.2 << "0.3";
    QTest::newRow("2/3") << 2.0 / 3.0 << "0.666666666666667";
    QTest::newRow("rounds up to next power") << 9.9999999999999999 << "10";
    // 999999999999999 has 15 digits and stays positional. 999999999999999.9 rounds at 15 digits to
    // 1000000000000000, which needs 16, so it switches to E notation. The exponent is signed and
    // has at least two digits.
    QTest::newRow("largest positional") << 999999999999999.0 << "999999999999999";
    QTest::newRow("rounds into exponent") << 999999999999999.9 << "1E+15";
    QTest::newRow("1e15") << 1e15 << "1E+15";
    QTest::newRow("huge") << 123456789012345678.0 << "1.23456789012346E+17";
    QTest::newRow("1e100") << 1e100 << "1E+100";
    // 0.00001 is the smallest positional value; one place further down, 0.000001 becomes 1E-06.
    QTest::newRow("smallest positional") << 0.00001 << "0.00001";
    QTest::newRow("tiny") << 0.000001 << "1E-06";
    QTest::newRow("tiny negative") << -1.5e-7 << "-1.5E-07";
    QTest::newRow("NaN") << kNaN << "NaN";
    QTest::newRow("inf") << kInf << "Inf";
    QTest::newRow("-inf") << -kInf << "-Inf";
}

void TestFormats::general()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(fmt::general(value), expected);
}

void TestFormats::generalSingle_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // Seven significant digits: 10/57 = 0.17543859… gives 0.1754386. 0.1 prints as 0.1 rather than
    // the float value 0.100000001…, because seven digits round that value back to 0.1000000.
    QTest::newRow("10/57") << 10.0 / 57.0 << "0.1754386";
    QTest::newRow("float 0.1 is not 0.100000001") << 0.1 << "0.1";
    QTest::newRow("pi") << 3.14159265358979 << "3.141593";
    QTest::newRow("seven digits") << 1234567.0 << "1234567";
    // 16777217 has eight digits, one more than seven, so it goes to E notation as 1.677722E+07.
    QTest::newRow("beyond float precision") << 16777217.0 << "1.677722E+07";
    QTest::newRow("negative") << -0.5 << "-0.5";
}

void TestFormats::generalSingle()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(fmt::generalSingle(value), expected);
}

void TestFormats::signPosition_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // A blank takes the sign's place when the value is not negative, so columns of numbers line
    // up; -0.0 counts as not negative.
    QTest::newRow("positive") << 38.895 << " 38.895";
    QTest::newRow("negative") << -76.998 << "-76.998";
    QTest::newRow("integer") << 96.0 << " 96";
    QTest::newRow("zero is not negative") << 0.0 << " 0";
    QTest::newRow("negative zero") << -0.0 << " 0";
}

void TestFormats::signPosition()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(fmt::signPosition(value), expected);
}

void TestFormats::picture_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pic");
    QTest::addColumn<QString>("expected");

    // In these masks 0 is a required digit, # an optional digit and . the point; other characters,
    // such as the degree sign, the blank and the parentheses, are copied as they stand.
    const QString miles = QStringLiteral("####0.0## ");
    const QString bearing = QStringLiteral("###.##\u00B0 ");

    QTest::newRow("00000 pads") << 501.0 << "00000"
                                << "00501";
    QTest::newRow("00000 rounds half up") << 501.5 << "00000"
                                          << "00502";
    // Integer digits beyond the mask's places are never cut: 1234567 under 00000 prints all seven.
    QTest::newRow("00000 too many digits") << 1234567.0 << "00000"
                                           << "1234567";
    QTest::newRow("0000.00 pads both sides") << 5.5 << "0000.00 "
                                             << "0005.50 ";
    // The minus goes before the padded digits, so -5.5 under 0000.00 gives -0005.50.
    QTest::newRow("0000.00 negative") << -5.5 << "0000.00 "
                                      << "-0005.50 ";
    QTest::newRow("miles rounds third decimal") << 12.3456 << miles << "12.346 ";
    QTest::newRow("miles zero") << 0.0 << miles << "0.0 ";
    QTest::newRow("miles optional decimals dropped") << 1234.5 << miles << "1234.5 ";
    QTest::newRow("miles beyond the picture") << 1234567.25 << miles << "1234567.25 ";
    QTest::newRow("miles rounds to required decimal") << 2.9996 << miles << "3.0 ";
    QTest::newRow("bearing two decimals") << 45.123 << bearing << u"45.12\u00B0 "_qs;
    // Halves round away from zero on both sides: 45.125 gives 45.13 and -45.125 gives -45.13.
    QTest::newRow("bearing exact half away from zero") << 45.125 << bearing << u"45.13\u00B0 "_qs;
    QTest::newRow("bearing negative half") << -45.125 << bearing << u"-45.13\u00B0 "_qs;
    // The point stays even when no decimals follow it. With only # before the point, a zero
    // integer part prints nothing, so 0 gives just the point and 0.5 gives .5.
    QTest::newRow("bearing point stays") << 90.0 << bearing << u"90.\u00B0 "_qs;
    QTest::newRow("bearing zero is only the point") << 0.0 << bearing << u".\u00B0 "_qs;
    QTest::newRow("bearing below one") << 0.5 << bearing << u".5\u00B0 "_qs;
    QTest::newRow("bearing rounds up to integer") << 359.999 << bearing << u"360.\u00B0 "_qs;
    // 1.005 and 2.675 are stored just below the half (1.00499…, 2.67499…), yet the expected
    // results round them up, as the written decimals would.
    QTest::newRow("binary below half still rounds up") << 1.005 << "0.00"
                                                       << "1.01";
    QTest::newRow("binary 2.675") << 2.675 << "0.00"
                                  << "2.68";
    // 9.995 carries through every digit: 9.99 plus 0.01 gives 10.00, one integer digit more.
    QTest::newRow("carry through all digits") << 9.995 << "0.00"
                                              << "10.00";
    QTest::newRow("#0.00 below one") << 0.5 << "#0.00"
                                     << "0.50";
    QTest::newRow("#0.00 negative") << -12.345 << "#0.00"
                                    << "-12.35";
    // -0.001 rounds to 0.00, and a result that rounds to zero carries no minus sign.
    QTest::newRow("rounded negative zero has no sign") << -0.001 << "#0.00"
                                                       << "0.00";
    QTest::newRow("0.00## two required") << 3.0 << "0.00##"
                                         << "3.00";
    QTest::newRow("0.00## optional used") << 3.14159 << "0.00##"
                                          << "3.1416";
    // Optional places drop trailing zeros: 3.14001 rounds to 3.1400 in four places, its two zeros
    // fall away, and 3.14 is left.
    QTest::newRow("0.00## optional zeros dropped") << 3.14001 << "0.00##"
                                                   << "3.14";
    QTest::newRow("0.00## three decimals") << 3.141 << "0.00##"
                                           << "3.141";
    QTest::newRow("0.## integer keeps point") << 1.0 << "0.##"
                                              << "1.";
    QTest::newRow("0.## zero") << 0.0 << "0.##"
                               << "0.";
    QTest::newRow("0.## fraction") << 0.456 << "0.##"
                                   << "0.46";
    QTest::newRow("#0 zero") << 0.0 << "#0"
                             << "0";
    QTest::newRow("#0 half") << 2.5 << "#0"
                             << "3";
    QTest::newRow("#0 negative half") << -2.5 << "#0"
                                      << "-3";
    QTest::newRow("#0 wide") << 98765.4 << "#0"
                             << "98765";
    QTest::newRow("literals around") << 7.0 << "(#0) x"
                                     << "(7) x";
    QTest::newRow("tiny value") << 1e-9 << "0.00"
                                << "0.00";
    // 1e20 is written out in full positional digits; pictures never use E notation here.
    QTest::newRow("huge value") << 1e20 << "0.0"
                                << "100000000000000000000.0";
    // With no integer placeholder, the integer digits still print in full.
    QTest::newRow("no integer placeholder") << 12.5 << ".##"
                                            << "12.5";
}

void TestFormats::picture()
{
    QFETCH(double, value);
    QFETCH(QString, pic);
    QFETCH(QString, expected);
    QCOMPARE(fmt::picture(value, pic), expected);
}

void TestFormats::percent_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // Two decimals after scaling by 100. 0.00005 lies at the half of the last place (0.005%) and
    // rounds up to 0.01%, while 0.000049 stays at 0.00%.
    QTest::newRow("0.85") << 0.85 << "85.00%";
    QTest::newRow("0.01") << 0.01 << "1.00%";
    QTest::newRow("whole") << 1.0 << "100.00%";
    QTest::newRow("negative") << -0.125 << "-12.50%";
    QTest::newRow("half of last place") << 0.00005 << "0.01%";
    QTest::newRow("below half") << 0.000049 << "0.00%";
}

void TestFormats::percent()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(fmt::percent(value), expected);
}

void TestFormats::numericValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    // Reads the longest leading number and ignores the rest. Leading spaces are skipped, and text
    // with no number gives 0.
    QTest::newRow("trailing letters") << "12a" << 12.0;
    QTest::newRow("leading blank and unit") << " 3.5 mi" << 3.5;
    QTest::newRow("no number") << "abc" << 0.0;
    // A comma ends the number in either use, so 1,000 reads as 1 and 3,5 as 3.
    QTest::newRow("comma is not a separator") << "1,000" << 1.0;
    QTest::newRow("decimal comma never") << "3,5" << 3.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("signs") << "  -12" << -12.0;
    QTest::newRow("plus") << "+7" << 7.0;
    QTest::newRow("leading point") << "-.5" << -0.5;
    QTest::newRow("trailing point") << "5." << 5.0;
    QTest::newRow("second point stops") << "1.2.3" << 1.2;
    QTest::newRow("lone point") << "." << 0.0;
    QTest::newRow("lone sign") << "-" << 0.0;
    QTest::newRow("exponent") << "-2.5e3x" << -2500.0;
    QTest::newRow("signed exponent") << "1E-2" << 0.01;
    // An e with no digits after it, with or without a sign, is not part of the number, so the
    // value before it stands.
    QTest::newRow("exponent without digits ignored") << "1e" << 1.0;
    QTest::newRow("exponent sign without digits ignored") << "7e+ft" << 7.0;
    // Only spaces count as leading blanks; a tab stops the scan at once and gives 0.
    QTest::newRow("tab is not a blank") << "\t5" << 0.0;
    // Magnitudes that are too large give signed infinity rather than an error, however long the
    // exponent is, and ones that are too small give 0.
    QTest::newRow("overflow") << "1e400" << std::numeric_limits<double>::infinity();
    QTest::newRow("negative overflow") << "-1e400" << -std::numeric_limits<double>::infinity();
    QTest::newRow("exponent longer than any integer")
        << "1e99999999999999999999" << std::numeric_limits<double>::infinity();
    QTest::newRow("underflow") << "0.0001e-400" << 0.0;
}

void TestFormats::numericValue()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(fmt::numericValue(text), expected);
}

void TestFormats::isNumeric_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    // Unlike numericValue, the whole text after trimming blanks must be one number: an optional
    // sign, digits with at most one point and at least one digit, and an optional exponent that
    // has digits. Empty or blank-only text is not numeric.
    QTest::newRow("digits") << "895" << true;
    QTest::newRow("six digits") << "123456" << true;
    QTest::newRow("inner blank") << "89 5" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks only") << "   " << false;
    QTest::newRow("trimmed") << " 42 " << true;
    QTest::newRow("full form") << "-1.5e-3" << true;
    QTest::newRow("plus and point") << "+.5" << true;
    QTest::newRow("trailing point") << "5." << true;
    QTest::newRow("lone point") << "." << false;
    QTest::newRow("exponent without digits") << "1e" << false;
    QTest::newRow("two points") << "1.2.3" << false;
    QTest::newRow("trailing letter") << "12a" << false;
    QTest::newRow("thousands comma") << "1,000" << false;
}

void TestFormats::isNumeric()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(fmt::isNumeric(text), expected);
}

void TestFormats::roundToInt32_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("inRange");
    QTest::addColumn<int>("expected");

    // Halves round to even: 2.5 gives 2, 3.5 gives 4, -0.5 gives 0. The result is empty when the
    // rounded value is not finite or lies outside int32.
    QTest::newRow("2.5 to even") << 2.5 << true << 2;
    QTest::newRow("3.5 to even") << 3.5 << true << 4;
    QTest::newRow("8080.4") << 8080.4 << true << 8080;
    QTest::newRow("0.5") << 0.5 << true << 0;
    QTest::newRow("-0.5") << -0.5 << true << 0;
    QTest::newRow("-2.5") << -2.5 << true << -2;
    QTest::newRow("-3.5") << -3.5 << true << -4;
    QTest::newRow("-2.6") << -2.6 << true << -3;
    QTest::newRow("max") << 2147483647.4 << true << 2147483647;
    // 2147483647.5 rounds to the even 2147483648, one past the maximum, so it is empty.
    // -2147483648.5 rounds to the even -2147483648, which is exactly the minimum, so it is kept.
    QTest::newRow("above max after rounding") << 2147483647.5 << false << 0;
    QTest::newRow("min after rounding to even") << -2147483648.5 << true << std::numeric_limits<int>::min();
    QTest::newRow("below min") << -2147483649.0 << false << 0;
    QTest::newRow("NaN") << kNaN << false << 0;
    QTest::newRow("inf") << kInf << false << 0;
    QTest::newRow("-inf") << -kInf << false << 0;
}

void TestFormats::roundToInt32()
{
    QFETCH(double, value);
    QFETCH(bool, inRange);
    QFETCH(int, expected);
    const auto result = fmt::roundToInt32(value);
    QCOMPARE(result.has_value(), inRange);
    // The value is read only for in-range rows, since dereferencing an empty optional is
    // undefined.
    if (inRange)
        QCOMPARE(*result, expected);
}

void TestFormats::trimBlanks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Only spaces are trimmed; tabs at either end stay.
    QTest::newRow("both ends") << "  a b  "
                               << "a b";
    QTest::newRow("tabs stay") << "\ta\t"
                               << "\ta\t";
    QTest::newRow("blanks only") << "   "
                                 << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestFormats::trimBlanks()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(fmt::trimBlanks(text), expected);
}

void TestFormats::dates()
{
    const QDate date(2024, 3, 7);
    const QDateTime when(date, QTime(14, 5, 9));
    // shortDate follows the system locale's short format, so the expected text is built the same
    // way rather than fixed. An invalid date gives empty text.
    QCOMPARE(fmt::shortDate(date), QLocale::system().toString(date, QLocale::ShortFormat));
    QVERIFY(fmt::shortDate(QDate()).isEmpty());

    // dateTimeText is the short date, a space and a time whose form depends on the locale, so only
    // the minutes and seconds are searched for.
    const QString text = fmt::dateTimeText(when);
    QVERIFY(text.startsWith(fmt::shortDate(date) + u' '));
    // The long time shows seconds.
    QVERIFY2(text.contains(u"05:09") || text.contains(u"5:09"), qPrintable(text));
}

// Away from a half at the last decimal every correct rounding agrees, so the fixed-point text
// of the standard library is a reference for the digits, leading zeros and signs.
void TestFormats::pictureAwayFromHalves()
{
    // A fixed seed makes each run repeatable. Magnitudes span 10^-3 to 10^7, and every third value
    // is negative.
    std::mt19937_64 random(20261212);
    std::uniform_real_distribution<double> magnitude(-3.0, 7.0);
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        const double v = std::pow(10.0, magnitude(random)) * (i % 3 == 0 ? -1.0 : 1.0);
        const double scaled = std::fabs(v) * 100.0;
        // Values within 0.001 of a half at the second decimal are skipped. to_chars rounds the
        // exact binary value, which near a half can differ from the picture, as the 1.005 row
        // shows.
        if (std::fabs(scaled - std::floor(scaled) - 0.5) < 1e-3)
            continue;
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
        QString expected = QString::fromLatin1(buf, res.ptr - buf);
        // to_chars keeps the sign on small negatives that round to zero, while the picture prints
        // 0.00 for them.
        if (expected == u"-0.00")
            expected = QStringLiteral("0.00");
        QCOMPARE(vz::fmt::picture(v, u"0.00"), expected);
        ++compared;
    }
    // The skip window covers about 0.2% of fractions, so only a few dozen of the 20000 values
    // should be skipped; the bound fails if the filter removes far more.
    QVERIFY(compared > 19000);
}

QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
