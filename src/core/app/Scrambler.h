#pragma once

#include <QString>

/// The program's own reversible text scrambler for secrets and recent ZIP codes in the settings
/// store. Works on single-byte code page values; any byte 0-255 may come out.
namespace vz::app {

inline const QString kScrambleKey = QStringLiteral("tor Blueline");

QString ScrambleText(const QString& text, const QString& key = kScrambleKey);
QString UnscrambleText(const QString& text, const QString& key = kScrambleKey);

} // namespace vz::app
