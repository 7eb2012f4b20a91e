#pragma once

#include "core/common/Error.h"

#include <QDateTime>
#include <QString>

namespace vz::app {

/// Appends one entry to "ERRORLOG.TXT" in appFolder (with trailing "/"): the date and time as
/// text, a tab, the text and CR LF, in the code page. Fails with the file's name and the
/// system's reason.
Status appendErrorLog(const QString& appFolder, const QString& text,
                      const QDateTime& when = QDateTime::currentDateTime());

} // namespace vz::app
