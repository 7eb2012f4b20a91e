#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

namespace vz::mapserver {

/// Most bytes a request head may take (request line and header lines with the blank line).
inline constexpr qsizetype kMaxHeadBytes = 8 * 1024;
/// Most bytes a request body may take; a map request's form is about 110 bytes.
inline constexpr qsizetype kMaxBodyBytes = 8 * 1024;

/// One HTTP/1.0 request as the map server takes it: the request line split into its parts, the
/// header lines in order, and the body (exactly Content-Length bytes).
struct HttpRequest
{
    QByteArray method;  ///< as sent, e.g. "POST"
    QByteArray target;  ///< as sent: "/cgi-bin/mapgen" or "http://host/cgi-bin/mapgen"
    QByteArray path;    ///< the target's path without scheme, authority and query
    QByteArray version; ///< "HTTP/1.0" or "HTTP/1.1"
    QList<QPair<QByteArray, QByteArray>> headers; ///< name and value, value trimmed
    QByteArray body;

    /// The value of the first header of that name (compared without regard to case); empty when none.
    QByteArray header(QByteArrayView name) const;
};

/// Collects the bytes of one request as they arrive and tells when it is complete or can never
/// be a valid request. Bounded: a head over kMaxHeadBytes or a body over kMaxBodyBytes is an
/// error at once, without waiting for the rest. Lines may end with CR LF or LF alone. A POST
/// needs a Content-Length; other methods are complete with their head (and are refused later).
/// Bytes after the body (the client adds CR LF CR LF) are ignored.
class RequestReader
{
public:
    enum class State { NeedMore, Complete, Malformed };

    /// Adds arriving bytes and answers the state they leave.
    State append(QByteArrayView bytes);
    /// The peer will send nothing more: a request still incomplete becomes malformed.
    State finish();

    State state() const { return m_state; }
    /// Why the request is malformed: one line for the 400 answer. Never quotes the request.
    const QByteArray& error() const { return m_error; }
    /// The request, once Complete.
    const HttpRequest& request() const { return m_request; }

private:
    State fail(const char* why);
    State parseHead(qsizetype headLength);
    State takeBody();

    State m_state = State::NeedMore;
    QByteArray m_buffer;
    qsizetype m_scanPos = 0;    ///< where the search for the head's end goes on
    bool m_headStarted = false; ///< a line other than an empty one has come
    qsizetype m_bodyStart = -1; ///< offset of the body in m_buffer once the head is parsed
    qsizetype m_bodyLength = 0;
    HttpRequest m_request;
    QByteArray m_error;
};

/// Parses a complete request in one go (for tests and tools): Complete or Malformed.
RequestReader::State parseRequest(QByteArrayView bytes, HttpRequest* request = nullptr, QByteArray* error = nullptr);

} // namespace vz::mapserver
