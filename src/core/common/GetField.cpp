/*
 * Returns one field of a delimited text by skipping earlier fields one delimiter at a time.
 */
#include "core/common/GetField.h"

namespace vz {

QString GetField(const QString& text, const QString& delimiter, int n)
{
    qsizetype start = 0;
    for (int skipped = 1; skipped < n; ++skipped) {
        const qsizetype found = text.indexOf(delimiter, start);
        if (found < 0)
            return {};
        // With delimiter "::", "a::b" field 2 gives ":b".
        start = found + 1;
    }
    const qsizetype end = text.indexOf(delimiter, start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

} // namespace vz
