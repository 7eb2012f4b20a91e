// An HTML report template as a user may be sent one: pairing its "#" signs and filling its
// keywords never crashes, and the fill keeps every byte outside the keywords it fills.
#include "core/common/Cp1252.h"
#include "core/reports/ReportGenerator.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString text = vz::cp1252::decode(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const qsizetype length = text.size();
    const auto spots = vz::reports::pairKeywordSpots(text);
    if (text.size() != length)
        std::abort();
    qsizetype last = -1;
    for (const auto& [open, close] : spots) {
        if (open <= last || close <= open || text.at(open) != u'#' || text.at(close) != u'#')
            std::abort();
        last = close;
    }
    // Nothing to put in: the text comes back as it is.
    if (vz::reports::fillKeywords(text, spots, {}) != text)
        std::abort();
    const QHash<QString, QString> values{{QStringLiteral("ZIPCODE"), QStringLiteral("#ZIPCODE#")},
                                         {QStringLiteral("DATE"), QString()},
                                         {QString(), QStringLiteral("empty")}};
    const QString filled = vz::reports::fillKeywords(text, spots, values);
    (void)vz::reports::htmlEscaped(filled);
    return 0;
}
