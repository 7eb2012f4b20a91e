#pragma once

#include "core/common/Error.h"

#include <QByteArray>
#include <QImage>

#include <vector>

namespace vz::mapserver {

/// The image as a GIF87a file (the only signature the map client takes): one frame, a global
/// colour table of at most 256 entries, no extension blocks. A picture of up to 256 colours is
/// kept exactly; otherwise the table holds the colours of keep that the picture uses and then
/// its most used colours, and every other colour takes the nearest entry, which suits a map of
/// flat colours with anti-aliased edges. Fails with giflib's error text.
Result<QByteArray> writeGif87a(const QImage& image, const std::vector<QRgb>& keep = {});

} // namespace vz::mapserver
