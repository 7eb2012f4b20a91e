#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

/// The single-byte code page of stored texts and written files (Windows-1252).
/// The five bytes the code page leaves undefined map to U+0081, U+008D, U+008F, U+0090 and U+009D
/// and back, so every byte 0-255 survives a round trip.
namespace vz::cp1252 {

/// Character for one byte.
QChar toChar(unsigned char byte);

/// Byte for one character; nullopt-like -1 when the code page has no such character.
int toByte(QChar ch);

QString decode(const QByteArray& bytes);

/// Characters the code page lacks become '?'.
QByteArray encode(QStringView text);

/// Upper case within the code page (what the system means by "upper case").
QString upper(QStringView text);

} // namespace vz::cp1252
