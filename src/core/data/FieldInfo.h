#pragma once

#include <QString>

namespace vz::data {

/// Data type codes as the original provider numbered them; the catalogue and the export keep them.
namespace adtype {
inline constexpr int SmallInt = 2;
inline constexpr int Integer = 3;
inline constexpr int Single = 4;
inline constexpr int Double = 5;
inline constexpr int Currency = 6;
inline constexpr int Date = 7;
inline constexpr int Boolean = 11;
inline constexpr int Decimal = 14;
inline constexpr int BigInt = 20;
inline constexpr int WChar = 130;
inline constexpr int Numeric = 131;
inline constexpr int VarWChar = 202;
inline constexpr int LongVarWChar = 203;
inline constexpr int LongVarBinary = 205;
} // namespace adtype

enum class FieldKind { Text, Numeric, DateTime, Boolean, Binary };

/// One column of a result: its name and what its declared type says about it.
struct FieldInfo
{
    QString name;
    QString declaredType;
    int type = adtype::VarWChar;
    int definedSize = 0;
    FieldKind kind = FieldKind::Text;

    /// Type code, size and kind from a declared type: "VARCHAR(5)" -> text of size 5.
    static FieldInfo fromDeclaredType(const QString& name, const QString& declaredType);
};

} // namespace vz::data
