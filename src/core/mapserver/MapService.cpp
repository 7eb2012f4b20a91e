/*
 * Turns one parsed HTTP request into a complete HTTP/1.0 answer. Path and method are checked
 * first, then the body is parsed into a MapQuery, drawn as a map or a legend, and encoded as a
 * GIF87a with the renderer's colours. Each failing step returns a plain-text answer with its own
 * status, so answer always yields bytes ready to send.
 */
#include "core/mapserver/MapService.h"

#include "core/mapserver/BaseMap.h"
#include "core/mapserver/GifWriter.h"
#include "core/mapserver/HttpRequest.h"
#include "core/mapserver/MapQuery.h"
#include "core/mapserver/MapRenderer.h"

namespace vz::mapserver {

namespace {

QByteArrayView reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    // Any status not listed, 500 included, is given this reason phrase.
    default: return "Internal Server Error";
    }
}

} // namespace

QByteArray httpAnswer(int status, QByteArrayView contentType, QByteArrayView body, QByteArrayView extraHeaders)
{
    QByteArray answer;
    // The extra 160 bytes are meant to hold the status line and headers, so appending the body
    // rarely reallocates.
    answer.reserve(body.size() + 160);
    answer += "HTTP/1.0 " + QByteArray::number(status) + ' ' + reason(status).toByteArray() + "\r\n";
    answer += "Content-Type: " + contentType.toByteArray() + "\r\n";
    answer += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // The extra headers are inserted raw, so each one must end in CRLF.
    answer += extraHeaders.toByteArray();
    answer += "Connection: close\r\n\r\n";
    answer += body.toByteArray();
    return answer;
}

QByteArray errorAnswer(int status, QByteArrayView why)
{
    // The appended CRLF counts in Content-Length: a reason "x" gives a body length of 3.
    return httpAnswer(status, "text/plain; charset=utf-8", why.toByteArray() + "\r\n");
}

MapService::MapService(std::shared_ptr<const BaseMap> map) : m_map(std::move(map)) {}

Result<QByteArray> MapService::image(const MapQuery& query) const
{
    const QImage picture = query.legend ? renderLegend(*m_map, query) : renderMap(*m_map, query);
    if (picture.isNull())
        return fail(500, QStringLiteral("The map could not be drawn (out of memory)."));
    // The palette is taken from mapColours so that the GIF holds the drawn colours exactly.
    return writeGif87a(picture, mapColours());
}

QByteArray MapService::answer(const HttpRequest& request) const
{
    // The path is checked before the method, so a GET to the wrong path gets 404 rather than 405.
    if (request.path != kMapPath)
        return errorAnswer(404, "No such page: the map generator is POST /cgi-bin/mapgen.");
    if (request.method != "POST")
        return httpAnswer(405, "text/plain; charset=utf-8", "The map generator takes POST requests only.\r\n",
                          "Allow: POST\r\n");
    auto query = parseMapQuery(request.body);
    if (!query)
        return errorAnswer(400, query.error().description.toUtf8());
    auto gif = image(*query);
    if (!gif)
        return errorAnswer(500, gif.error().description.toUtf8());
    return httpAnswer(200, "image/gif", *gif);
}

} // namespace vz::mapserver
