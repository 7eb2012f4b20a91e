/*
 * Turns a bottom-up BGR or BGRX bitmap into JPEG bytes with the turbojpeg compressor and writes
 * whole files through QSaveFile, so a failed write leaves the old file untouched. encodeJpeg does
 * the compression, and WriteJpegFile and SaveJpeg add user messages on top of it. savePicture
 * first writes any image as a 24-bit bitmap under the chosen name. Unless that name ends in "bmp",
 * it then reloads that bitmap into a cDIBSection and replaces the file with its JPEG.
 */
#include "core/areamaps/JpegWriter.h"

#include "core/areamaps/cDIBSection.h"
#include "core/common/MessageSink.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <turbojpeg.h>

#include <memory>

namespace vz::areamaps {

namespace {

// Lets a unique_ptr release a compressor handle with tjDestroy, so every early return in
// encodeJpeg frees it.
struct TjCloser
{
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjCloser>;

// Buffers from tjAlloc must go back through tjFree, not delete.
struct TjFree
{
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// With a null handle this reports the library's global error text, which is what an initialisation
// failure leaves behind.
QString tjText(tjhandle handle)
{
    return QString::fromLocal8Bit(tjGetErrorStr2(handle));
}

// Nothing reaches fileName until commit succeeds; a short write or failed commit answers error 75
// with the device's reason and keeps any existing file.
Status writeWhole(const QString& fileName, const QByteArray& bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(Error{75, file.errorString()});
    if (file.write(bytes) != bytes.size() || !file.commit())
        return std::unexpected(Error{75, file.errorString()});
    return {};
}

} // namespace

Result<QByteArray> encodeJpeg(const cDIBSection& dib)
{
    TjHandle handle(tjInitCompress());
    if (!handle)
        return std::unexpected(Error{-1, tjText(nullptr)});
    const int width = dib.dib_width();
    const int height = dib.dib_height();
    if (!dib.DIBSectionBitsPtr())
        return std::unexpected(Error{-1, QStringLiteral("No image")});
    // The whole encoded picture fits this buffer, so the library never reallocates it.
    const unsigned long capacity = tjBufSize(width, height, TJSAMP_420);
    // tjAlloc takes an int, so the capacity is narrowed here.
    std::unique_ptr<unsigned char, TjFree> out(tjAlloc(static_cast<int>(capacity)));
    if (!out)
        return std::unexpected(Error{-1, QStringLiteral("Out of memory")});
    unsigned char* buffer = out.get();
    // On entry the size is the buffer's capacity; tjCompress2 replaces it with the number of bytes
    // it actually wrote.
    unsigned long size = capacity;
    // Any channel count other than 3 is read as four bytes per pixel with the fourth ignored;
    // TJFLAG_BOTTOMUP below tells the library that the first row in memory is the picture's bottom
    // row.
    const int format = dib.dib_channels() == 3 ? TJPF_BGR : TJPF_BGRX;
    if (tjCompress2(handle.get(), dib.DIBSectionBitsPtr(), width, static_cast<int>(dib.BytesPerScanLine()), height,
                    format, &buffer, &size, TJSAMP_420, kJpegQuality, TJFLAG_BOTTOMUP | TJFLAG_NOREALLOC) != 0)
        return std::unexpected(Error{tjGetErrorCode(handle.get()), tjText(handle.get())});
    // The bytes are copied out here because out frees the library buffer when the function
    // returns.
    return QByteArray(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
}

void ShowIjlError(MessageSink& messages, const QString& text, int code, const QString& description)
{
    messages.messageBox(QStringLiteral("IJL ERROR: [") + QString::number(code) + QStringLiteral("]") +
                            QStringLiteral(" - ") + description + QStringLiteral(" - ") + text,
                        QStringLiteral("Intel(R) JPEG Library"), msgstyle::Exclamation);
}

// The library is checked first so that an initialisation failure gets its own text; write failures
// go to showMessage with level 2 instead of the message box.
bool WriteJpegFile(const cDIBSection& dib, const QString& fileName, MessageSink& messages)
{
    if (!TjHandle(tjInitCompress())) {
        ShowIjlError(messages, QStringLiteral("Failed to initialise the IJL library"), -1, tjText(nullptr));
        return false;
    }
    const auto jpeg = encodeJpeg(dib);
    if (!jpeg) {
        ShowIjlError(messages, QStringLiteral("Failed to save to JPG"), jpeg.error().number, jpeg.error().description);
        return false;
    }
    if (const auto written = writeWhole(fileName, *jpeg); !written) {
        messages.showMessage(fileName + QStringLiteral(": ") + written.error().description, 2);
        return false;
    }
    return true;
}

bool SaveJpeg(const cDIBSection& dib, const QString& fileName, MessageSink& messages)
{
    return WriteJpegFile(dib, fileName, messages);
}

Status writeBitmapFile(const QImage& image, const QString& fileName)
{
    if (image.isNull())
        return std::unexpected(Error{481, QStringLiteral("Invalid picture")});
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888)))
        return std::unexpected(Error{481, writer.errorString()});
    return writeWhole(fileName, bytes);
}

// For example "map" and "a.JPG" get ".jpg" appended, while "map.bmp" is kept; a bare ".jpg" is
// only four characters long and becomes ".jpg.jpg".
QString pictureFileName(const QString& chosen)
{
    if (chosen.size() < 5)
        return chosen + QStringLiteral(".jpg");
    const QString ending = chosen.right(4);
    if (ending != u".jpg" && ending != u".bmp")
        return chosen + QStringLiteral(".jpg");
    return chosen;
}

// The result of SaveJpeg is discarded, so the name is answered even when the file still holds the
// bitmap; a failed reload skips the JPEG step silently.
Result<QString> savePicture(const QImage& picture, const QString& chosen, MessageSink& messages)
{
    const QString name = pictureFileName(chosen);
    if (const auto written = writeBitmapFile(picture, name); !written)
        return std::unexpected(written.error());
    // pictureFileName guarantees a ".jpg" or ".bmp" ending, so matching the last three characters
    // is enough here.
    if (name.right(3) == u"bmp")
        return name;
    cDIBSection dib;
    if (dib.Load(name, messages))
        (void)SaveJpeg(dib, name, messages);
    return name;
}

} // namespace vz::areamaps
