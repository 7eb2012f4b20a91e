/*
 * Holds a bitmap as one zero-filled byte buffer of bottom-up, 4-byte-padded rows, with its width,
 * height and bit count kept beside it. Create sizes the buffer, and Load and fromImage both go
 * through Create before filling it. toImage gives the rows back top-down as a Qt image, and
 * PaintPicture draws that image. CleanUp empties every field, so an empty buffer marks "nothing
 * held".
 */
#include "core/areamaps/cDIBSection.h"

#include "core/common/MessageSink.h"

#include <QImageReader>
#include <QPainter>

#include <cstring>
#include <limits>

namespace vz::areamaps {

qsizetype cDIBSection::bytesPerScanLine(int width, int bitCount)
{
    // Rounds the row's byte count up to a multiple of 4: width 5 at 24 bits gives 15 + 3 = 18,
    // masked to 16.
    return ((static_cast<qsizetype>(width) * bitCount / 8) + 3) & ~qsizetype(3);
}

bool cDIBSection::Create(int lWidth, int lHeight, int lChannels)
{
    CleanUp();
    if (lWidth <= 0 || lHeight <= 0)
        return false;
    const int bitCount = lChannels == 3 ? 24 : 32;
    const qsizetype stride = bytesPerScanLine(lWidth, bitCount);
    // The first test keeps stride times height from overflowing; the second refuses buffers over
    // 2^31 bytes.
    if (stride > std::numeric_limits<qsizetype>::max() / lHeight || stride * lHeight > (qsizetype(1) << 31))
        return false;
    m_bits.resize(stride * lHeight, '\0');
    // A resize that did not reach the full size counts as failure, and nothing is kept.
    if (m_bits.size() != stride * lHeight) {
        m_bits.clear();
        return false;
    }
    m_width = lWidth;
    m_height = lHeight;
    m_bitCount = bitCount;
    return true;
}

bool cDIBSection::Load(const QString& name, MessageSink& messages)
{
    CleanUp();
    QImageReader reader(name, "bmp");
    // The file's format comes from the "bmp" hint given to the reader, not from its contents.
    reader.setDecideFormatFromContent(false);
    const QImage image = reader.read();
    if (image.isNull()) {
        messages.messageBox(QStringLiteral("Can't load BMP image"), kProductTitle, msgstyle::OkOnly);
        return false;
    }
    return fromImage(image);
}

bool cDIBSection::fromImage(const QImage& image)
{
    if (image.isNull() || !Create(image.width(), image.height(), 3))
        return false;
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    const qsizetype stride = BytesPerScanLine();
    // Only the pixel bytes are copied; each row's padding keeps the zeros Create wrote.
    const auto rowBytes = static_cast<size_t>(m_width) * 3;
    for (int row = 0; row < m_height; ++row)
        std::memcpy(m_bits.data() + (m_height - 1 - row) * stride, bgr.constScanLine(row), rowBytes);
    return true;
}

QImage cDIBSection::toImage() const
{
    if (m_bits.isEmpty())
        return {};
    const auto format = m_bitCount == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32;
    // This image only wraps the buffer; mirrored returns a separate top-down copy, so the result
    // does not depend on the buffer.
    const QImage view(DIBSectionBitsPtr(), m_width, m_height, BytesPerScanLine(), format);
    return view.mirrored(false, true);
}

void cDIBSection::PaintPicture(QPainter& painter, int lDestLeft, int lDestTop, int lDestWidth, int lDestHeight,
                               int lSrcLeft, int lSrcTop, int eRop) const
{
    if (m_bits.isEmpty())
        return;
    const int w = lDestWidth < 0 ? m_width : lDestWidth;
    const int h = lDestHeight < 0 ? m_height : lDestHeight;
    const QPainter::CompositionMode before = painter.compositionMode();
    painter.setCompositionMode(static_cast<QPainter::CompositionMode>(eRop));
    painter.drawImage(QRect(lDestLeft, lDestTop, w, h), toImage(), QRect(lSrcLeft, lSrcTop, w, h));
    // The painter's earlier composition mode is put back, so later drawing is not affected by
    // eRop.
    painter.setCompositionMode(before);
}

void cDIBSection::CleanUp()
{
    m_bits = QByteArray();
    m_width = 0;
    m_height = 0;
    m_bitCount = 0;
}

} // namespace vz::areamaps
