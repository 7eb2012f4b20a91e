#include "core/mapserver/GifWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace vz::mapserver {

namespace {

constexpr std::uint32_t kEmptyPixel = 0xffffffffu; // no colour of an RGB32 pixel once masked

/// Open-addressing map from colour (0xRRGGBB) to a count, then to a palette index: a picture has
/// a few thousand colours at most, and a hash of its own is several times faster than QHash here.
class ColourTable
{
public:
    ColourTable() : m_keys(m_size, kEmpty), m_values(m_size, 0) {}

    std::uint32_t& operator[](std::uint32_t key)
    {
        std::size_t slot = (key * 2654435761u) & (m_size - 1);
        while (m_keys[slot] != key) {
            if (m_keys[slot] == kEmpty) {
                if (++m_used > m_size / 2)
                    grow();
                return insert(key);
            }
            slot = (slot + 1) & (m_size - 1);
        }
        return m_values[slot];
    }

    bool contains(std::uint32_t key) const
    {
        std::size_t slot = (key * 2654435761u) & (m_size - 1);
        while (m_keys[slot] != kEmpty) {
            if (m_keys[slot] == key)
                return true;
            slot = (slot + 1) & (m_size - 1);
        }
        return false;
    }

    template <typename F> void forEach(F&& f)
    {
        for (std::size_t i = 0; i < m_size; ++i)
            if (m_keys[i] != kEmpty)
                f(m_keys[i], m_values[i]);
    }

    std::size_t size() const { return m_used; }

private:
    static constexpr std::uint32_t kEmpty = 0xffffffffu; // no 24-bit colour has it
    std::uint32_t& insert(std::uint32_t key)
    {
        std::size_t slot = (key * 2654435761u) & (m_size - 1);
        while (m_keys[slot] != kEmpty)
            slot = (slot + 1) & (m_size - 1);
        m_keys[slot] = key;
        return m_values[slot];
    }
    void grow()
    {
        std::vector<std::uint32_t> keys = std::move(m_keys);
        std::vector<std::uint32_t> values = std::move(m_values);
        m_size *= 2;
        m_keys.assign(m_size, kEmpty);
        m_values.assign(m_size, 0);
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] != kEmpty)
                insert(keys[i]) = values[i];
    }

    std::size_t m_size = 1u << 14;
    std::size_t m_used = 0;
    std::vector<std::uint32_t> m_keys;
    std::vector<std::uint32_t> m_values;
};

int channelDistance(std::uint32_t a, std::uint32_t b)
{
    const int dr = static_cast<int>((a >> 16) & 0xff) - static_cast<int>((b >> 16) & 0xff);
    const int dg = static_cast<int>((a >> 8) & 0xff) - static_cast<int>((b >> 8) & 0xff);
    const int db = static_cast<int>(a & 0xff) - static_cast<int>(b & 0xff);
    // Weighted like the eye: green counts most, blue least.
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

int writeToBuffer(GifFileType* gif, const GifByteType* bytes, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), length);
    return length;
}

struct GifCloser
{
    void operator()(GifFileType* gif) const
    {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

Error gifError(int code)
{
    const char* text = GifErrorString(code);
    return Error{code, QStringLiteral("GIF writing failed: ") +
                           (text ? QString::fromLatin1(text) : QStringLiteral("error %1").arg(code))};
}

/// How many pixels show each colour.
void countColours(const QImage& image, ColourTable& colours)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::uint32_t last = kEmptyPixel;
        std::uint32_t* count = nullptr;
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t rgb = row[x] & 0xffffffu;
            if (rgb != last) { // runs of one colour are the rule in a map
                count = &colours[rgb];
                last = rgb;
            }
            ++*count;
        }
    }
}

/// At most 256 colours: all of them when there are no more, else the kept ones the picture uses
/// and then the most used.
std::vector<std::uint32_t> choosePalette(ColourTable& colours, const std::vector<QRgb>& keep)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> byCount; // count, colour
    byCount.reserve(colours.size());
    colours.forEach([&](std::uint32_t rgb, std::uint32_t count) { byCount.emplace_back(count, rgb); });
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<std::uint32_t> palette;
    palette.reserve(256);
    auto add = [&](std::uint32_t colour) {
        if (std::find(palette.begin(), palette.end(), colour) == palette.end())
            palette.push_back(colour);
    };
    if (byCount.size() > 256) {
        // Thin lines and small text may be outnumbered by their own anti-aliased edges; the
        // colours they are drawn in still come first.
        for (const QRgb rgb : keep)
            if (colours.contains(rgb & 0xffffffu) && palette.size() < 128)
                add(rgb & 0xffffffu);
    }
    for (std::size_t i = 0; i < byCount.size() && palette.size() < 256; ++i)
        add(byCount[i].second);
    return palette;
}

/// Replaces each colour's count by its palette index. Palette colours stand for themselves; any
/// other colour takes the nearest entry, looked up once per 15-bit cell of colour space (the
/// edge shades of a map fall into few cells).
void mapToPalette(ColourTable& colours, const std::vector<std::uint32_t>& palette)
{
    ColourTable exact;
    for (std::size_t i = 0; i < palette.size(); ++i)
        exact[palette[i]] = static_cast<std::uint32_t>(i) + 1;
    std::vector<std::int16_t> nearestInCell(1u << 15, -1);
    colours.forEach([&](std::uint32_t rgb, std::uint32_t& value) {
        if (exact.contains(rgb)) {
            value = exact[rgb] - 1;
            return;
        }
        const std::uint32_t cell = ((rgb >> 9) & 0x7c00u) | ((rgb >> 6) & 0x3e0u) | ((rgb >> 3) & 0x1fu);
        std::int16_t& nearest = nearestInCell[cell];
        if (nearest < 0) {
            int best = 0;
            int bestDistance = channelDistance(rgb, palette[0]);
            for (std::size_t i = 1; i < palette.size() && bestDistance > 0; ++i) {
                const int d = channelDistance(rgb, palette[i]);
                if (d < bestDistance) {
                    best = static_cast<int>(i);
                    bestDistance = d;
                }
            }
            nearest = static_cast<std::int16_t>(best);
        }
        value = static_cast<std::uint32_t>(nearest);
    });
}

/// The GIF87a stream of the picture, each pixel written as its colour's palette index.
Result<QByteArray> encode(const QImage& image, ColourTable& indexes, const std::vector<std::uint32_t>& palette)
{
    int bits = 1;
    while ((std::size_t(1) << bits) < palette.size())
        ++bits;
    std::unique_ptr<ColorMapObject, decltype(&GifFreeMapObject)> colourMap(GifMakeMapObject(1 << bits, nullptr),
                                                                            &GifFreeMapObject);
    if (!colourMap)
        return std::unexpected(gifError(E_GIF_ERR_NOT_ENOUGH_MEM));
    for (int i = 0; i < (1 << bits); ++i) {
        const std::uint32_t rgb = static_cast<std::size_t>(i) < palette.size() ? palette[static_cast<std::size_t>(i)] : 0;
        colourMap->Colors[i] = GifColorType{static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8),
                                            static_cast<GifByteType>(rgb)};
    }

    QByteArray out;
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&out, writeToBuffer, &error));
    if (!gif)
        return std::unexpected(gifError(error));
    // No extension block is written, so the stream is GIF87a; said once more for the header.
    EGifSetGifVersion(gif.get(), false);
    const int width = image.width();
    if (EGifPutScreenDesc(gif.get(), width, image.height(), bits, 0, colourMap.get()) == GIF_ERROR ||
        EGifPutImageDesc(gif.get(), 0, 0, width, image.height(), false, nullptr) == GIF_ERROR)
        return std::unexpected(gifError(gif->Error));
    std::vector<GifByteType> line(static_cast<std::size_t>(width));
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::uint32_t last = kEmptyPixel;
        GifByteType index = 0;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = row[x] & 0xffffffu;
            if (rgb != last) {
                index = static_cast<GifByteType>(indexes[rgb]);
                last = rgb;
            }
            line[static_cast<std::size_t>(x)] = index;
        }
        if (EGifPutLine(gif.get(), line.data(), width) == GIF_ERROR)
            return std::unexpected(gifError(gif->Error));
    }
    // Closing writes the trailer; giflib frees the handle whatever the outcome.
    if (EGifCloseFile(gif.release(), &error) == GIF_ERROR)
        return std::unexpected(gifError(error));
    return out;
}

} // namespace

Result<QByteArray> writeGif87a(const QImage& source, const std::vector<QRgb>& keep)
{
    if (source.isNull() || source.width() > 0xffff || source.height() > 0xffff)
        return fail(E_GIF_ERR_DATA_TOO_BIG, QStringLiteral("GIF writing failed: the image size is out of range."));
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    ColourTable colours;
    countColours(image, colours);
    const std::vector<std::uint32_t> palette = choosePalette(colours, keep);
    mapToPalette(colours, palette);
    return encode(image, colours, palette);
}

} // namespace vz::mapserver
