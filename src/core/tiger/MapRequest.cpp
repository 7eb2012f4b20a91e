/*
 * Keeps the TIGER map window's view as the texts of its fields and derives new texts from them:
 * centring on a ZIP location, a scale from the ZIP code's demographic area, zooming and panning.
 * It ends with the HTTP request that asks the map generator for an image. Each numeric step
 * re-reads the current texts through fmt::numericValue, so a value is always the value as
 * formatted. Pan moves by whatever width and height the last SetScale, ZoomIn, ZoomOut or Zoom
 * wrote.
 */
#include "core/tiger/MapRequest.h"

#include "core/common/Cp1252.h"
#include "core/common/Formats.h"
#include "core/data/Database.h"
#include "core/data/ZipLookup.h"
#include "core/tiger/Base64.h"

#include <algorithm>
#include <cmath>

namespace vz::tiger {

namespace {

// Every numeric read of a view text goes through here, so the texts remain the only store of the
// view's values.
double number(const QString& text)
{
    return fmt::numericValue(text);
}

// A missing or unreadable part gives NaN, which makes the whole sum in demographicAreaValue NaN.
// The rounding there then yields no value, and the area falls back to 0.
double areaPart(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return std::nan("");
    // A string is first checked with fmt::isNumeric, so text that fails that check gives NaN and
    // is never converted.
    if (value.typeId() == QMetaType::QString)
        return fmt::isNumeric(value.toString()) ? fmt::numericValue(value.toString()) : std::nan("");
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? d : std::nan("");
}

} // namespace

MapView initialMapView(const QString& currentZip)
{
    MapView view;
    view.txtZip = currentZip;
    return view;
}

bool isZipToLookUp(const QString& txtZip)
{
    return fmt::trimBlanks(txtZip).size() == 5;
}

void centerOn(MapView& view, const data::ZipLocation& location)
{
    view.lblCity = fmt::trimBlanks(location.MajorCity) + QStringLiteral(", ") + location.State;
    view.txtLat = fmt::general(location.Latitude);
    view.txtLon = fmt::general(location.Longitude);
}

QString demographicAreaSql(const QString& zip)
{
    return QStringLiteral("Select * From Zipdemographic where ZipCode = ") + data::SqlQuote(zip);
}

qint32 demographicAreaValue(const QVariant& waterArea, const QVariant& landArea)
{
    // Example: water 1.2 and land 28.7 sum to 29.9, which rounds to 30. A single Null part makes
    // the result 0, and the other part is not used on its own.
    return fmt::roundToInt32(areaPart(waterArea) + areaPart(landArea)).value_or(0);
}

Result<qint32> demographicArea(data::Database& db, const QString& zip)
{
    auto rows = db.query(demographicAreaSql(zip));
    if (!rows)
        return std::unexpected(rows.error());
    // A code with no row is not an error: it gives area 0, which scaleTextForArea turns into "10".
    if (rows->RecordCount() < 1)
        return 0;
    rows->MoveFirst();
    return demographicAreaValue(rows->value(QStringLiteral("WaterArea")), rows->value(QStringLiteral("LandArea")));
}

QString scaleTextForArea(qint32 area)
{
    if (area <= 0)
        return QStringLiteral("10");
    // Example: area 30 has square root 5.48, whose floor gives "5". Area 10000 gives "100".
    return QString::number(static_cast<qint64>(std::floor(std::sqrt(static_cast<double>(area)))));
}

int SetScale(MapView& view, double scale, int sliderMin, int sliderMax)
{
    view.txtScale = fmt::general(scale);
    // The scale is read back from the text just written, so the extent and the slider position
    // follow the formatted value. Example: 150 gives txtWid 150/57 ≈ 2.63.
    const double miles = number(view.txtScale);
    view.txtWid = fmt::general(miles / kMilesPerDegreeLon);
    view.txtHgt = fmt::general(miles / kMilesPerDegreeLat);
    // An out-of-range scale keeps its text and extent, and only the returned slider position is
    // pinned. For example, 150 returns 100 while txtScale stays "150".
    if (scale > sliderMax)
        return sliderMax;
    if (scale < sliderMin)
        return sliderMin;
    // A scale that is no number reads back as 0.
    return std::clamp(static_cast<int>(std::floor(miles)), sliderMin, sliderMax);
}

int setScaleForArea(MapView& view, qint32 area, int sliderMin, int sliderMax)
{
    view.txtScale = scaleTextForArea(area);
    return SetScale(view, number(view.txtScale), sliderMin, sliderMax);
}

int ZoomIn(MapView& view, int sliderMin, int sliderMax)
{
    // Example: txtScale "10" becomes 5, with txtWid 5/57 ≈ 0.0877, and the slider position is 5.
    return SetScale(view, number(view.txtScale) / 2, sliderMin, sliderMax);
}

int ZoomOut(MapView& view, int sliderMin, int sliderMax)
{
    return SetScale(view, number(view.txtScale) * 2, sliderMin, sliderMax);
}

void Zoom(MapView& view, float zScale)
{
    // Single precision throughout, as the slider hands the scale over.
    view.txtWid = fmt::generalSingle(static_cast<double>(zScale / static_cast<float>(kMilesPerDegreeLon)));
    view.txtHgt = fmt::generalSingle(static_cast<double>(zScale / static_cast<float>(kMilesPerDegreeLat)));
    view.txtScale = fmt::generalSingle(static_cast<double>(zScale));
}

bool Pan(MapView& view, int index)
{
    // Latitude and longitude steps in half heights and half widths, north first, clockwise
    // through west.
    static constexpr int kSteps[8][2] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    if (index < 0 || index > 7)
        return false;
    const double w = number(view.txtWid);
    const double h = number(view.txtHgt);
    const auto [dLat, dLon] = kSteps[index];
    // Only a coordinate that moves is rewritten. Example: with txtHgt "0.01", north from 38.89
    // gives 38.895, written " 38.895".
    if (dLat != 0)
        view.txtLat = fmt::signPosition(number(view.txtLat) + dLat * h / 2);
    if (dLon != 0)
        view.txtLon = fmt::signPosition(number(view.txtLon) + dLon * w / 2);
    return true;
}

QString mapUrl(const QString& host, int port)
{
    QString authority = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    if (port != 80)
        authority += QLatin1Char(':') + QString::number(port);
    return QStringLiteral("http://") + authority + QStringLiteral("/cgi-bin/mapgen");
}

QByteArray GetMap(const QString& url, const QString& szUserID, const QString& szPW, const QString& szLat,
                  const QString& szLon, const QString& szWid, const QString& szHgt, const QString& sziWid,
                  const QString& sziHgt, const QString& szMark, bool nLegend)
{
    const QString crlf = QStringLiteral("\r\n");
    // The marker and the fixed layer list are always sent, and the legend flag only when it is
    // set. The view overload passes an empty marker.
    QString bodyText = QStringLiteral("lat=") + szLat + QStringLiteral("&lon=") + szLon + QStringLiteral("&wid=") +
                       szWid + QStringLiteral("&ht=") + szHgt + QStringLiteral("&iht=") + sziHgt +
                       QStringLiteral("&iwd=") + sziWid + QStringLiteral("&mark=") + szMark +
                       QStringLiteral("&on=GRID,CITIES,majroads,states&off=");
    if (nLegend)
        bodyText += QStringLiteral("&legend=on");
    const QByteArray body = cp1252::encode(bodyText);

    QString request = QStringLiteral("POST ") + url + QStringLiteral(" HTTP/1.0") + crlf;
    request += QStringLiteral("Accept: text/plain") + crlf;
    // Both parts are needed: if either credential is empty, no authorization header is sent at
    // all.
    if (!szUserID.isEmpty() && !szPW.isEmpty())
        request +=
            QStringLiteral("Proxy-Authorization: Basic ") + Base64Encode(szUserID + QLatin1Char(':') + szPW) + crlf;
    request += QStringLiteral("Content-type: application/x-www-form-urlencoded") + crlf;
    // signPosition puts a blank before a positive count, so the line reads like "Content-length:
    // 57". The count covers the encoded body only.
    request += QStringLiteral("Content-length:") + fmt::signPosition(static_cast<double>(body.size())) + crlf;
    request += crlf;
    // The closing CR LF CR LF follows the body and lies outside the length declared above.
    return cp1252::encode(request) + body + "\r\n\r\n";
}

QByteArray GetMap(const QString& url, const Credentials& credentials, const MapView& view, bool legend)
{
    // The image size goes as sziWid and sziHgt, taken from txtiWid and txtiHgt.
    return GetMap(url, credentials.userId, credentials.password, view.txtLat, view.txtLon, view.txtWid, view.txtHgt,
                  view.txtiWid, view.txtiHgt, QString(), legend);
}

} // namespace vz::tiger
