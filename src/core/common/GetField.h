#pragma once

#include <QString>

namespace vz {

/// The n-th field (1-based) of text split at delimiter. Skipping a field moves one character past
/// the delimiter found, so the delimiter counts as one character. A delimiter missing while
/// skipping answers an empty text; the last field runs to the end of the text. n of 1 or less
/// answers the first field; adjacent delimiters give empty fields.
QString GetField(const QString& text, const QString& delimiter, int n);

} // namespace vz
