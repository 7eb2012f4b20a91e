#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

/// Number and text conversions shared by every feature. One implementation, so that the same
/// phrase ("general form", a picture such as "0000.00 ", "numeric value of a text") means the
/// same everywhere.
namespace vz::fmt {

/// Shortest text with at most 15 significant digits: "." as decimal point, "-" for negatives,
/// trailing zeros and a trailing "." dropped, no exponent for ordinary magnitudes.
/// 5/57 -> "0.087719298245614"; 10 -> "10".
/// Positional while the rounded value's decimal exponent is from -5 to 14 (0.00001 up to
/// 999999999999999); beyond that a mantissa and a two-digit-minimum exponent: 1E+15, 1.5E-07.
/// Negative zero is "0"; not-a-number and infinities are "NaN", "Inf", "-Inf".
QString general(double value);

/// The value as a 32-bit float written with at most 7 significant digits. 10/57 -> "0.1754386".
/// Positional for decimal exponents from -5 to 6, otherwise as general(): 16777216 -> "1.677722E+07".
QString generalSingle(double value);

/// The general form with one blank before a value that is not negative. 96 -> " 96".
QString signPosition(double value);

/// Writes value through a picture: '0' digit always shown, '#' digit shown when significant,
/// '.' decimal point, anything else literal. Rounded half away from zero to the picture's last
/// decimal; integer digits beyond the picture are all shown.
/// 501, "00000" -> "00501"; 12.3456, "####0.0## " -> "12.346 "; 0, "###.##° " -> ".° ".
/// The decimal digits are the value's 15-digit general form, so 1.005 to two places is 1.01.
/// '-' stands before the whole text, and only when a non-zero digit is shown (-0.001, "0.00"
/// -> "0.00"). Not-a-number and infinities give general()'s text.
QString picture(double value, QStringView pic);

/// value x 100 with two decimals and "%". 0.85 -> "85.00%".
QString percent(double value);

/// Leading number of a text: leading blanks skipped, optional sign, digits with at most one
/// '.', optional exponent; stops at the first other character; 0 when nothing is numeric.
/// Never uses the locale's decimal comma. "12a" -> 12; "1,000" -> 1.
/// Blanks are spaces only. A number too large for a double gives an infinity, a tiny one 0.
double numericValue(QStringView text);

/// Whether the whole trimmed text is a number (sign, digits, one '.', optional exponent).
bool isNumeric(QStringView text);

/// Round half to even, then range-check to 32 bits; nullopt when out of range or not finite.
std::optional<qint32> roundToInt32(double value);

/// Text with blanks (spaces only) removed at both ends.
QString trimBlanks(QStringView text);

/// The desktop locale's short date form.
QString shortDate(const QDate& date);

/// The locale's short date and long time (hours, minutes, seconds; no time-zone name), for logs.
QString dateTimeText(const QDateTime& when);

} // namespace vz::fmt
