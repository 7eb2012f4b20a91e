#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

class QPainter;

namespace vz {
class MessageSink;
}

namespace vz::areamaps {

/// A device-independent bitmap in memory: 24 or 32 bits per pixel, blue-green-red(-unused)
/// order, rows stored bottom-up and each padded to a multiple of 4 bytes. Created empty or
/// loaded from a bitmap file (always 24 bits then). A second Create or Load cleans up first.
class cDIBSection
{
public:
    cDIBSection() = default;
    ~cDIBSection() { CleanUp(); }
    cDIBSection(const cDIBSection&) = delete;
    cDIBSection& operator=(const cDIBSection&) = delete;

    /// An empty (black) bitmap; channels 3 gives 24 bits, anything else 32. False, and nothing
    /// held, when a size is not positive or the memory cannot be had.
    bool Create(int lWidth, int lHeight, int lChannels);
    /// Reads a Windows bitmap file of any bit depth into a 24-bit bitmap. A file that cannot be
    /// read as a bitmap shows "Can't load BMP image" (OK button) and answers false.
    bool Load(const QString& name, MessageSink& messages);

    /// Bit count / 8 x width, rounded up to a multiple of 4.
    static qsizetype bytesPerScanLine(int width, int bitCount);
    qsizetype BytesPerScanLine() const { return bytesPerScanLine(m_width, m_bitCount); }
    int dib_width() const { return m_width; }
    int dib_height() const { return m_height; }
    int dib_channels() const { return m_bitCount / 8; }
    /// Header "image size": height x bytes per scan line.
    qsizetype imageSize() const { return m_bits.size(); }
    uchar* DIBSectionBitsPtr() { return m_bits.isEmpty() ? nullptr : reinterpret_cast<uchar*>(m_bits.data()); }
    const uchar* DIBSectionBitsPtr() const
    {
        return m_bits.isEmpty() ? nullptr : reinterpret_cast<const uchar*>(m_bits.constData());
    }

    /// The bitmap as a top-down image (a copy); null when nothing is held.
    QImage toImage() const;
    /// Copies a picture into a new 24-bit bitmap of its size; false for a null picture.
    bool fromImage(const QImage& image);

    /// Paints the bitmap from (lSrcLeft, lSrcTop) onto the painter's device with the composition
    /// mode eRop; a negative destination width or height means the bitmap's own.
    void PaintPicture(QPainter& painter, int lDestLeft, int lDestTop, int lDestWidth = -1, int lDestHeight = -1,
                      int lSrcLeft = 0, int lSrcTop = 0, int eRop = 0) const;

    /// Lets the bitmap go and resets every property.
    void CleanUp();

private:
    QByteArray m_bits;
    int m_width = 0;
    int m_height = 0;
    int m_bitCount = 0;
};

} // namespace vz::areamaps
