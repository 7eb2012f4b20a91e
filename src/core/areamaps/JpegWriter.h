#pragma once

#include "core/common/Error.h"

#include <QByteArray>
#include <QString>

class QImage;

namespace vz {
class MessageSink;
}

namespace vz::areamaps {

class cDIBSection;

inline constexpr int kJpegQuality = 75;

/// Encodes the bitmap as a baseline JPEG at quality 75 (4:2:0 chroma, libjpeg-turbo's own
/// colour conversion). The error holds libjpeg-turbo's code and description.
Result<QByteArray> encodeJpeg(const cDIBSection& dib);

/// Encodes and writes the file so that it holds exactly the encoded bytes; the file is replaced
/// whole (a temporary file renamed over it), never overwritten in part. Library failures show
/// ShowIjlError with "Failed to initialise the IJL library" or "Failed to save to JPG"; a
/// file that cannot be written shows the system's reason. False on any failure.
bool WriteJpegFile(const cDIBSection& dib, const QString& fileName, MessageSink& messages);

/// The picture writers' entry point: WriteJpegFile.
bool SaveJpeg(const cDIBSection& dib, const QString& fileName, MessageSink& messages);

/// "IJL ERROR: [code] - description - text" with the warning icon, titled
/// "Intel(R) JPEG Library".
void ShowIjlError(MessageSink& messages, const QString& text, int code, const QString& description);

/// Writes the picture as a Windows bitmap (24 bits) through a temporary file renamed over the
/// name; the error names the reason.
Status writeBitmapFile(const QImage& image, const QString& fileName);

/// The file name a picture is saved under: ".jpg" is appended unless the name is at least five
/// characters long and ends in exactly ".jpg" or ".bmp" (case included).
QString pictureFileName(const QString& chosen);

/// The save rule of the map windows and the viewer: the picture is written under
/// pictureFileName(chosen) as a bitmap; unless the name ends in "bmp" the bitmap is read back
/// and written over by its JPEG. Answers the name written, or the error that stopped the bitmap
/// (JPEG failures are shown to the user and leave the bitmap in place).
Result<QString> savePicture(const QImage& picture, const QString& chosen, MessageSink& messages);

} // namespace vz::areamaps
