#pragma once

#include <QString>

namespace vz::tiger {

/// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks) of the text's bytes in the
/// single-byte code page (Windows-1252): one byte per character, '?' for a character the code
/// page lacks. So "abc" -> "YWJj" and "é" -> "6Q==" (not the UTF-8 form "w6k="). An empty text
/// gives an empty text; any length is encoded.
QString Base64Encode(const QString& text);

} // namespace vz::tiger
