#include "core/common/Formats.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace vz::fmt {
namespace {

constexpr int kDoubleDigits = 15;
constexpr int kSingleDigits = 7;
// Smallest decimal exponent still written out positionally (0.00001).
constexpr int kLowestPositionalExponent = -5;

/// A finite value as a decimal: digits d1 d2 ... (no trailing zeros, "0" for zero) meaning
/// d1.d2d3... x 10^exponent.
struct Decimal
{
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

/// Correctly rounded to `significant` digits. std::to_chars, because printf follows
/// LC_NUMERIC, which a Qt application sets from the desktop (a decimal comma).
Decimal toDecimal(double value, int significant)
{
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, significant - 1);
    // Read "d.ddde+XX" in place: this runs for every number the program writes.
    const char* e = buf;
    while (e < res.ptr && *e != 'e')
        ++e;

    Decimal d;
    d.negative = std::signbit(value);
    d.digits.reserve(static_cast<std::size_t>(significant));
    for (const char* c = buf; c < e; ++c) {
        if (*c != '.')
            d.digits += *c;
    }
    const char* exp = e + 1;
    if (exp < res.ptr && *exp == '+')
        ++exp;
    std::from_chars(exp, res.ptr, d.exponent);
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits == "0") {
        d.negative = false;
        d.exponent = 0;
    }
    return d;
}

QString nonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-Inf") : QStringLiteral("Inf");
}

/// Shortest text with at most `significant` digits; positional for exponents from -5 to
/// significant - 1, otherwise mantissa and "E+dd" / "E-dd".
QString generalText(double value, int significant)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    const Decimal d = toDecimal(value, significant);
    std::string out = d.negative ? "-" : "";
    const auto& s = d.digits;
    const int n = static_cast<int>(s.size());

    if (d.exponent >= kLowestPositionalExponent && d.exponent < significant) {
        if (d.exponent >= 0) {
            const int intLen = d.exponent + 1;
            if (n <= intLen) {
                out += s + std::string(static_cast<std::size_t>(intLen - n), '0');
            } else {
                out += s.substr(0, static_cast<std::size_t>(intLen)) + '.' + s.substr(static_cast<std::size_t>(intLen));
            }
        } else {
            out += "0." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + s;
        }
    } else {
        out += s.substr(0, 1);
        if (n > 1)
            out += '.' + s.substr(1);
        out += d.exponent < 0 ? "E-" : "E+";
        const int mag = std::abs(d.exponent);
        if (mag < 10)
            out += '0';
        out += std::to_string(mag);
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

/// A picture taken apart: which characters are integer digits, which decimal digits.
struct Picture
{
    qsizetype point = -1; // index of the decimal point, -1 when none
    int intSlots = 0;     // placeholders before the point
    int minIntDigits = 0; // from the leftmost integer '0' to the point
    int decSlots = 0;     // placeholders after the point
    int minDecDigits = 0; // up to the last decimal '0'
};

bool isSlot(QChar c)
{
    return c == u'0' || c == u'#';
}

Picture parsePicture(QStringView pic)
{
    Picture p;
    p.point = pic.indexOf(u'.');
    const qsizetype intEnd = p.point < 0 ? pic.size() : p.point;
    bool seenZero = false;
    for (qsizetype i = 0; i < intEnd; ++i) {
        if (!isSlot(pic[i]))
            continue;
        ++p.intSlots;
        seenZero = seenZero || pic[i] == u'0';
        if (seenZero)
            ++p.minIntDigits;
    }
    if (p.point >= 0) {
        for (qsizetype i = p.point + 1; i < pic.size(); ++i) {
            if (!isSlot(pic[i]))
                continue;
            ++p.decSlots;
            if (pic[i] == u'0')
                p.minDecDigits = p.decSlots;
        }
    }
    return p;
}

/// Adds one unit in the last place of a digit string; returns the carry out of the front.
bool increment(std::string& digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    return true;
}

/// The common case without the decimal text: a value of modest size that lies clearly away from
/// a half at the last decimal rounds the same whether the binary value or its 15-digit text is
/// rounded. Answers false (and the caller takes the exact way) otherwise.
bool roundedQuickly(double value, int decimals, std::string& intDigits, std::string& fracDigits)
{
    static constexpr double kScale[] = {1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6};
    if (decimals < 0 || decimals > 6)
        return false;
    const double scaled = std::fabs(value) * kScale[decimals];
    // Below 1e9 the 15-digit text and the product's rounding move scaled by far less than 1e-5.
    if (!(scaled < 1e9))
        return false;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) < 1e-5)
        return false;
    const auto units = static_cast<long long>(whole) + (fraction > 0.5 ? 1 : 0);
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, units);
    std::string all(buf, res.ptr);
    const auto places = static_cast<std::size_t>(decimals);
    if (all.size() <= places)
        all.insert(0, places + 1 - all.size(), '0');
    intDigits.assign(all, 0, all.size() - places);
    fracDigits.assign(all, all.size() - places, places);
    return true;
}

} // namespace

QString general(double value)
{
    return generalText(value, kDoubleDigits);
}

QString generalSingle(double value)
{
    return generalText(static_cast<double>(static_cast<float>(value)), kSingleDigits);
}

QString signPosition(double value)
{
    QString text = general(value);
    if (!text.startsWith(u'-'))
        text.prepend(u' ');
    return text;
}

QString picture(double value, QStringView pic)
{
    if (!std::isfinite(value))
        return general(value);

    const Picture p = parsePicture(pic);

    const auto decimals = static_cast<std::size_t>(p.decSlots);
    std::string intDigits;
    std::string fracDigits;
    bool negative = std::signbit(value);
    if (!roundedQuickly(value, p.decSlots, intDigits, fracDigits)) {
        // Round the 15-digit decimal text, not the binary value: 1.005 is stored as
        // 1.00499999..., yet a person rounding 1.005 to two places writes 1.01.
        const Decimal d = toDecimal(value, kDoubleDigits);
        negative = d.negative;
        if (d.digits != "0") {
            const int n = static_cast<int>(d.digits.size());
            if (d.exponent >= 0) {
                const int intLen = d.exponent + 1;
                if (n <= intLen) {
                    intDigits = d.digits + std::string(static_cast<std::size_t>(intLen - n), '0');
                } else {
                    intDigits = d.digits.substr(0, static_cast<std::size_t>(intLen));
                    fracDigits = d.digits.substr(static_cast<std::size_t>(intLen));
                }
            } else {
                fracDigits = std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
            }
        }
        const bool roundUp = fracDigits.size() > decimals && fracDigits[decimals] >= '5';
        fracDigits.resize(decimals, '0');
        if (roundUp && increment(fracDigits) && increment(intDigits))
            intDigits.insert(intDigits.begin(), '1');
    }
    while (!intDigits.empty() && intDigits.front() == '0')
        intDigits.erase(intDigits.begin());

    const bool isZero = intDigits.empty() && fracDigits.find_first_not_of('0') == std::string::npos;
    if (intDigits.size() < static_cast<std::size_t>(p.minIntDigits))
        intDigits.insert(0, static_cast<std::size_t>(p.minIntDigits) - intDigits.size(), '0');

    // Decimals shown: the required ones, and the optional ones up to the last significant digit.
    const auto lastSignificant = fracDigits.find_last_not_of('0');
    const int shownDecimals =
        std::max(p.minDecDigits, lastSignificant == std::string::npos ? 0 : static_cast<int>(lastSignificant) + 1);

    const QString intText = QString::fromLatin1(intDigits.data(), static_cast<qsizetype>(intDigits.size()));
    const int intLen = static_cast<int>(intText.size());
    // Digits that do not fit the integer placeholders go in front of the leftmost one.
    const int overflow = std::max(0, intLen - p.intSlots);

    QString out;
    out.reserve(pic.size() + intLen + 1);
    if (negative && !isZero)
        out += u'-';
    // Without integer placeholders the digits stand before the point (or at the front).
    if (p.intSlots == 0 && p.point < 0)
        out += intText;

    int intSlot = 0;
    int decSlot = 0;
    for (qsizetype i = 0; i < pic.size(); ++i) {
        const QChar c = pic[i];
        if (i == p.point) {
            if (p.intSlots == 0)
                out += intText;
            out += u'.';
        } else if (isSlot(c) && (p.point < 0 || i < p.point)) {
            if (intSlot == 0)
                out += intText.left(overflow);
            // Slots are filled from the right; a slot left of the number's digits stays empty.
            const int pos = intLen - p.intSlots + intSlot;
            if (pos >= 0)
                out += intText[pos];
            ++intSlot;
        } else if (isSlot(c)) {
            if (decSlot < shownDecimals)
                out += QLatin1Char(fracDigits[static_cast<std::size_t>(decSlot)]);
            ++decSlot;
        } else {
            out += c;
        }
    }
    return out;
}

QString percent(double value)
{
    return picture(value * 100.0, u"0.00") + u'%';
}

namespace {

/// Length of the number at the front of text (after any sign), 0 when there is none.
/// Digits with at most one '.', at least one digit, then an exponent only when it has digits.
qsizetype numberLength(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            digits = true;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        const qsizetype expDigits = j;
        while (j < text.size() && text[j] >= u'0' && text[j] <= u'9')
            ++j;
        if (j > expDigits)
            i = j;
    }
    return i;
}

double parseNumber(QStringView number)
{
    std::string s = number.toLatin1().toStdString();
    const bool negative = !s.empty() && s.front() == '-';
    if (!s.empty() && (s.front() == '-' || s.front() == '+'))
        s.erase(s.begin());
    double value = 0.0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: tell which from the decimal exponent of the
        // first significant digit.
        const auto e = s.find_first_of("eE");
        const std::string mantissa = s.substr(0, e);
        long long exp = 0;
        if (e != std::string::npos) {
            // Saturated: any exponent this long is out of range either way.
            for (const char ch : s.substr(e + 1)) {
                if (ch >= '0' && ch <= '9' && exp < 100000)
                    exp = exp * 10 + (ch - '0');
            }
            if (s[e + 1] == '-')
                exp = -exp;
        }
        const auto pointPos = mantissa.find('.');
        const auto intLen = static_cast<long long>(pointPos == std::string::npos ? mantissa.size() : pointPos);
        const auto first = mantissa.find_first_of("123456789");
        const long long firstPos = static_cast<long long>(first);
        const long long magnitude = (firstPos < intLen ? intLen - firstPos - 1 : intLen - firstPos) + exp;
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negative ? -value : value;
}

} // namespace

double numericValue(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start] == u' ')
        ++start;
    const QStringView rest = text.mid(start);
    const qsizetype len = numberLength(rest);
    return len == 0 ? 0.0 : parseNumber(rest.left(len));
}

bool isNumeric(QStringView text)
{
    const QString trimmed = trimBlanks(text);
    return !trimmed.isEmpty() && numberLength(trimmed) == trimmed.size();
}

std::optional<qint32> roundToInt32(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Explicit half-to-even, so the result does not depend on the FPU rounding mode.
    const double below = std::floor(value);
    const double fraction = value - below;
    double rounded = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        rounded = below + 1.0;
    if (rounded < static_cast<double>(std::numeric_limits<qint32>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return static_cast<qint32>(rounded);
}

QString trimBlanks(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.mid(first, last - first).toString();
}

QString shortDate(const QDate& date)
{
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

namespace {

/// The locale's long time format without its time-zone fields ('t'), which Qt adds to the
/// long form but which the desktop's "long time" (hours, minutes, seconds) does not show.
QString longTimeFormat(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (c == u't' && !quoted)
            continue;
        out += c;
    }
    return out.simplified();
}

} // namespace

QString dateTimeText(const QDateTime& when)
{
    const QLocale locale = QLocale::system();
    return shortDate(when.date()) + u' ' + locale.toString(when.time(), longTimeFormat(locale));
}

} // namespace vz::fmt
