// A report definition (Reports/*.rpt) as a user may be sent one: parsing never crashes, stays
// within the definition limits, and the number pictures it carries format any value.
#include "core/common/Cp1252.h"
#include "core/common/Formats.h"
#include "core/reports/ReportBuilder.h"
#include "core/reports/ReportDefinition.h"

#include <QDate>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = vz::cp1252::decode(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const auto def = vz::reports::parseReportDefinition(text);
    if (!def)
        return 0;
    namespace limits = vz::reports::limits;
    if (def->columns.size() > std::size_t{limits::kColumns} || def->sort.size() > std::size_t{limits::kSortKeys} ||
        def->tables.size() > limits::kTables)
        std::abort();
    for (const auto& column : def->columns) {
        if (column.picture.size() > limits::kPictureLength)
            std::abort();
        for (double v : {0.0, -1.5, 12345.678, 1e300, -1e-300})
            (void)vz::fmt::picture(v, column.picture);
    }
    // A report without rows lays out as one page.
    const auto doc = vz::reports::paginate(*def, {}, vz::reports::linesPerPage(def->landscape), QDate(2026, 1, 2));
    if (doc.pages.size() != 1)
        std::abort();
    return 0;
}
