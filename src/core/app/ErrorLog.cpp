/*
 * Appends one timestamped line to the application folder's error log. The entry is encoded to the
 * code page and written through an append-mode FileWriter, and the first failing step (open, write
 * or commit) returns its status.
 */
#include "core/app/ErrorLog.h"

#include "core/common/Cp1252.h"
#include "core/common/FileWriter.h"
#include "core/common/Formats.h"

namespace vz::app {

Status appendErrorLog(const QString& appFolder, const QString& text, const QDateTime& when)
{
    FileWriter log(appFolder + QStringLiteral("ERRORLOG.TXT"), FileWriter::Append);
    if (auto ok = log.open(); !ok)
        return ok;
    if (auto ok = log.write(cp1252::encode(fmt::dateTimeText(when) + QLatin1Char('\t') + text + QStringLiteral("\r\n")));
        !ok)
        return ok;
    return log.commit();
}

} // namespace vz::app
