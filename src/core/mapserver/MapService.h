#pragma once

#include "core/common/Error.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace vz::mapserver {

class BaseMap;
struct HttpRequest;
struct MapQuery;

/// The path the map generator answers.
inline constexpr QByteArrayView kMapPath = "/cgi-bin/mapgen";

/// A whole HTTP/1.0 answer: status line, Content-Type, Content-Length, any extra header lines
/// (each ending in CR LF), a blank line and the body.
QByteArray httpAnswer(int status, QByteArrayView contentType, QByteArrayView body, QByteArrayView extraHeaders = {});

/// A plain-text error answer: the status and one line saying why.
QByteArray errorAnswer(int status, QByteArrayView why);

/// Answers map requests from one base map: "POST /cgi-bin/mapgen" (or the same path in an
/// absolute http URL) with a form of the view gets "HTTP/1.0 200 OK" and the map, or the legend
/// when the form asks for it, as a GIF87a image; a bad form 400, another path 404, another
/// method 405. Stateless and read-only, so one instance serves every connection.
class MapService
{
public:
    explicit MapService(std::shared_ptr<const BaseMap> map);

    QByteArray answer(const HttpRequest& request) const;
    /// The GIF87a image a checked query asks for.
    Result<QByteArray> image(const MapQuery& query) const;

    const BaseMap& map() const { return *m_map; }

private:
    std::shared_ptr<const BaseMap> m_map;
};

} // namespace vz::mapserver
