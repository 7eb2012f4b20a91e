/*
 * Maps a column's declared type text to the type code, size and kind the program reports, by
 * testing the upper-cased text against prefix and substring rules in a fixed order.
 */
#include "core/data/FieldInfo.h"

#include <QRegularExpression>

namespace vz::data {

FieldInfo FieldInfo::fromDeclaredType(const QString& name, const QString& declaredType)
{
    FieldInfo f;
    f.name = name;
    f.declaredType = declaredType;
    // Trimmed and upper-cased once, so " integer " and "Integer" meet the same rules.
    const QString t = declaredType.trimmed().toUpper();
    // The first number after an opening parenthesis is the size: "VARCHAR( 40 )" gives 40,
    // "DECIMAL(10,2)" gives 10, and a type with no parenthesis gives 0.
    static const QRegularExpression sizeRe(QStringLiteral("\\(\\s*(\\d+)"));
    const auto m = sizeRe.match(t);
    const int size = m.hasMatch() ? m.captured(1).toInt() : 0;

    auto set = [&f](int type, int definedSize, FieldKind kind) {
        f.type = type;
        f.definedSize = definedSize;
        f.kind = kind;
    };
    // The order of the tests decides close cases: SMALLINT and BIGINT come before the general INT
    // substring, and FLOAT4 comes before FLOAT, so "FLOAT4" is Single and not Double; an unknown
    // name with a size, as "VARCHAR(5)", becomes variable text of that size, and an unknown name
    // without one becomes variable text of 255.
    if (t.startsWith(u"BOOL") || t == u"BIT" || t == u"YESNO")
        set(adtype::Boolean, 2, FieldKind::Boolean);
    else if (t.startsWith(u"DATE") || t.startsWith(u"TIME"))
        set(adtype::Date, 8, FieldKind::DateTime);
    else if (t.startsWith(u"SMALLINT") || t.startsWith(u"SHORT") || t.startsWith(u"TINYINT"))
        set(adtype::SmallInt, 2, FieldKind::Numeric);
    else if (t.startsWith(u"BIGINT"))
        set(adtype::BigInt, 8, FieldKind::Numeric);
    else if (t.contains(u"INT") || t.startsWith(u"LONG") || t.startsWith(u"COUNTER"))
        set(adtype::Integer, 4, FieldKind::Numeric);
    else if (t.startsWith(u"SINGLE") || t.startsWith(u"FLOAT4"))
        set(adtype::Single, 4, FieldKind::Numeric);
    else if (t.startsWith(u"DOUBLE") || t.startsWith(u"REAL") || t.startsWith(u"FLOAT"))
        set(adtype::Double, 8, FieldKind::Numeric);
    else if (t.startsWith(u"CURRENCY") || t.startsWith(u"MONEY"))
        set(adtype::Currency, 8, FieldKind::Numeric);
    else if (t.startsWith(u"DECIMAL") || t.startsWith(u"NUMERIC"))
        set(adtype::Numeric, 19, FieldKind::Numeric);
    else if (t.startsWith(u"BLOB") || t.contains(u"BINARY"))
        set(adtype::LongVarBinary, 1073741823, FieldKind::Binary);
    else if (t.startsWith(u"CHAR") || t.startsWith(u"NCHAR"))
        set(adtype::WChar, size > 0 ? size : 255, FieldKind::Text);
    else if (size > 0)
        set(adtype::VarWChar, size, FieldKind::Text);
    else if (t.isEmpty() || t.startsWith(u"TEXT") || t.startsWith(u"MEMO") || t.startsWith(u"CLOB"))
        set(adtype::LongVarWChar, 536870910, FieldKind::Text);
    else
        set(adtype::VarWChar, 255, FieldKind::Text);
    return f;
}

} // namespace vz::data
