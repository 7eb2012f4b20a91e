#pragma once

#include "core/common/Error.h"
#include "core/tiger/ProxySettings.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace vz::data {
class Database;
struct ZipLocation;
} // namespace vz::data

namespace vz::tiger {

/// The view of the TIGER map window, kept as the texts of its fields (named after them) and
/// re-read through fmt::numericValue whenever a number is needed. Defaults are the texts the
/// window opens with.
struct MapView
{
    QString txtZip;
    QString txtLat = QStringLiteral("38.89");
    QString txtLon = QStringLiteral("-77.028");
    QString txtWid = QStringLiteral("0.06"); ///< degrees of longitude
    QString txtHgt = QStringLiteral("0.01"); ///< degrees of latitude
    QString txtiWid = QStringLiteral("510"); ///< image pixels
    QString txtiHgt = QStringLiteral("264");
    QString txtScale; ///< approximate miles
    QString lblCity;

    bool operator==(const MapView&) const = default;
};

/// One mile of map width in degrees of longitude is 1/57, of height in degrees of latitude 1/60.
inline constexpr double kMilesPerDegreeLon = 57.0;
inline constexpr double kMilesPerDegreeLat = 60.0;

/// The main window's zoom slider range, in miles.
inline constexpr int kSliderMin = 1;
inline constexpr int kSliderMax = 100;

/// The view a new window starts with; txtZip is the current ZIP code (empty when none).
MapView initialMapView(const QString& currentZip);

/// Whether txtZip, trimmed, is exactly five characters: only then is it looked up.
bool isZipToLookUp(const QString& txtZip);

/// Centres the view on a ZIP code on file: lblCity "City, ST" (city trimmed), txtLat and txtLon
/// in the general form (no leading blank).
void centerOn(MapView& view, const data::ZipLocation& location);

/// "Select * From Zipdemographic where ZipCode = " and the quoted code.
QString demographicAreaSql(const QString& zip);

/// WaterArea + LandArea rounded to a 32-bit integer (half to even). A Null, non-numeric or
/// out-of-range value gives 0, which stands for "no area".
qint32 demographicAreaValue(const QVariant& waterArea, const QVariant& landArea);

/// The area of a ZIP code in the demographic table of db: the first row's, 0 when there is no row.
Result<qint32> demographicArea(data::Database& db, const QString& zip);

/// The scale a ZIP code's area gives: the integer part of its square root, "10" for no area.
/// An area below 0 (no sound value) also gives "10". 30 -> "5".
QString scaleTextForArea(qint32 area);

/// Sets txtScale to scale and the extent from it (width scale/57, height scale/60, general form).
/// Answers the position of the zoom slider: the scale clamped to [sliderMin, sliderMax], its
/// integer part within the range.
int SetScale(MapView& view, double scale, int sliderMin = kSliderMin, int sliderMax = kSliderMax);

/// CenterOnZip's scale: txtScale from the area (scaleTextForArea), then SetScale with it.
int setScaleForArea(MapView& view, qint32 area, int sliderMin = kSliderMin, int sliderMax = kSliderMax);

/// SetScale with half (ZoomIn) or twice (ZoomOut) the scale in txtScale.
int ZoomIn(MapView& view, int sliderMin = kSliderMin, int sliderMax = kSliderMax);
int ZoomOut(MapView& view, int sliderMin = kSliderMin, int sliderMax = kSliderMax);

/// The zoom slider's scale: width zScale/57 and height zScale/60 as single-precision text, and
/// txtScale zScale likewise. 10 -> txtWid "0.1754386".
void Zoom(MapView& view, float zScale);

/// Moves the centre by half the width or height: 0 north, 1 northwest, 2 west, 3 southwest,
/// 4 south, 5 southeast, 6 east, 7 northeast. Moved coordinates are written in the
/// sign-position form (" 38.895"). False, and nothing moved, for any other index.
bool Pan(MapView& view, int index);

/// The map generator's absolute URL: "http://" host, ":" port unless 80, "/cgi-bin/mapgen".
QString mapUrl(const QString& host, int port);

/// The whole request for one map, byte for byte: an HTTP/1.0 POST of the view's values to url,
/// sent to the map server and to a proxy alike. Values go as they are, unescaped, one byte per
/// character (Windows-1252). "Proxy-Authorization: Basic ..." only when both credentials are
/// non-empty; "&legend=on" when legend. The body is followed by CR LF CR LF that its
/// Content-length does not count.
QByteArray GetMap(const QString& url, const QString& szUserID, const QString& szPW, const QString& szLat,
                  const QString& szLon, const QString& szWid, const QString& szHgt, const QString& sziWid,
                  const QString& sziHgt, const QString& szMark, bool nLegend);

/// The request for the view's current texts with an empty marker.
QByteArray GetMap(const QString& url, const Credentials& credentials, const MapView& view, bool legend);

} // namespace vz::tiger
