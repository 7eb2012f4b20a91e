/*
 * Parses one HTTP/1.x request from bytes that may arrive in pieces. RequestReader::append buffers
 * the bytes and scans them line by line for the blank line that ends the head. When that line
 * arrives, parseHead splits the request line and the header lines, checks them with the character
 * helpers, and sets the body length from Content-Length. takeBody then completes the request once
 * that many body bytes are buffered. fail moves the reader to Malformed for good, and from then on
 * append and finish only report that state. parseRequest runs one reader over a whole buffer and
 * then calls finish, so a request that is cut short comes out Malformed.
 */
#include "core/mapserver/HttpRequest.h"

namespace vz::mapserver {

namespace {

// Space, control bytes and DEL fail the range test. Bytes from 0x80 up fail it too, whether char
// is signed (they are negative) or unsigned (they are at least 0x7f).
bool isTokenChar(char c)
{
    // RFC 9110 tchar: visible ASCII except the separators.
    static constexpr QByteArrayView kSeparators = "\"(),/:;<=>?@[\\]{}";
    return c > 0x20 && c < 0x7f && !kSeparators.contains(c);
}

// A token needs at least one character, so an empty method or header name is refused here.
bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

// Applies the same range test as isTokenChar but allows the separators, because a target holds
// '/', '?' and ':'. An empty target is refused after the loop.
bool isVisible(QByteArrayView text)
{
    for (const char c : text)
        if (c <= 0x20 || c >= 0x7f)
            return false;
    return !text.isEmpty();
}

// Unlike a token, a field value may be empty and may hold spaces, tabs and bytes from 0x80 up;
// only the other control bytes and DEL are refused.
bool isFieldValue(QByteArrayView text)
{
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t') || u == 0x7f)
            return false;
    }
    return true;
}

/// The path of a request target: "/p?q" -> "/p"; "http://host:port/p?q" -> "/p"; an absolute URL
/// without a path gives "/". Empty when the target is neither form.
QByteArray targetPath(QByteArrayView target)
{
    QByteArrayView rest = target;
    if (rest.size() >= 7 && QByteArrayView(rest.first(7)).compare("http://", Qt::CaseInsensitive) == 0) {
        rest = rest.sliced(7);
        const qsizetype slash = rest.indexOf('/');
        const qsizetype query = rest.indexOf('?');
        // The authority ends at the first '/' or '?', whichever comes first, or at the end of the
        // target.
        const qsizetype authorityEnd = slash < 0 ? (query < 0 ? rest.size() : query)
                                                 : (query < 0 ? slash : std::min(slash, query));
        if (authorityEnd == 0)
            return {};
        rest = rest.sliced(authorityEnd);
        if (rest.isEmpty() || rest.front() == '?')
            return QByteArrayLiteral("/");
    }
    // A target that is not an absolute URL must start with '/'; forms such as "*" or "host:port"
    // give an empty path.
    if (rest.isEmpty() || rest.front() != '/')
        return {};
    const qsizetype query = rest.indexOf('?');
    return (query < 0 ? rest : rest.first(query)).toByteArray();
}

} // namespace

// Linear scan that returns the first match. A missing header and a header with an empty value both
// give an empty result.
QByteArray HttpRequest::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers)
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// Drops the buffered bytes so a malformed reader holds no more of the input; m_request keeps
// whatever parseHead had already filled.
RequestReader::State RequestReader::fail(const char* why)
{
    m_state = State::Malformed;
    m_error = why;
    m_buffer.clear();
    return m_state;
}

RequestReader::State RequestReader::append(QByteArrayView bytes)
{
    // Once Complete or Malformed, later bytes are ignored and the settled state is returned again.
    if (m_state != State::NeedMore)
        return m_state;
    if (m_bodyStart < 0) {
        // Only what can still belong to the head is kept before the head is parsed.
        const qsizetype room = kMaxHeadBytes + kMaxBodyBytes - m_buffer.size();
        m_buffer.append(bytes.first(std::min(bytes.size(), std::max<qsizetype>(room, 0))));
        while (true) {
            // The scan resumes at m_scanPos, so each byte is examined once across calls. A partial
            // line stays unscanned until its newline arrives.
            const qsizetype newline = m_buffer.indexOf('\n', m_scanPos);
            if (newline < 0)
                break;
            const qsizetype lineLength = newline - m_scanPos;
            // An empty line is either "\n" alone or "\r\n".
            const bool empty = lineLength == 0 || (lineLength == 1 && m_buffer.at(m_scanPos) == '\r');
            m_scanPos = newline + 1;
            // Empty lines before the request line are tolerated, as HTTP asks servers to.
            if (!empty) {
                m_headStarted = true;
                continue;
            }
            if (m_headStarted) {
                // m_scanPos is now the head's length including the blank line; this is the number
                // checked against kMaxHeadBytes.
                if (m_scanPos > kMaxHeadBytes)
                    return fail("The request head is too long.");
                return parseHead(m_scanPos);
            }
        }
        // With no blank line yet but more than kMaxHeadBytes buffered, the head can no longer fit,
        // so the reader fails without waiting for more bytes.
        if (m_buffer.size() > kMaxHeadBytes)
            return fail("The request head is too long.");
        return m_state;
    }
    // After the head, bytes are kept only up to the end of the body; anything sent after it is
    // dropped.
    const qsizetype room = m_bodyStart + m_bodyLength - m_buffer.size();
    if (room > 0)
        m_buffer.append(bytes.first(std::min(bytes.size(), room)));
    return takeBody();
}

RequestReader::State RequestReader::finish()
{
    // A head without its blank line, or a body short of its length, cannot be completed once the
    // peer stops sending.
    if (m_state == State::NeedMore)
        return fail(m_bodyStart < 0 ? "The request head is incomplete." : "The request body is shorter than its Content-Length.");
    return m_state;
}

RequestReader::State RequestReader::parseHead(qsizetype headLength)
{
    QList<QByteArrayView> lines;
    {
        // Every line in the head ends with '\n', because headLength stops just past one. The split
        // therefore always finds a newline before it reaches the blank line that ends the loop.
        QByteArrayView head = QByteArrayView(m_buffer).first(headLength);
        qsizetype pos = 0;
        while (pos < head.size()) {
            const qsizetype newline = head.indexOf('\n', pos);
            QByteArrayView line = head.sliced(pos, newline - pos);
            if (line.endsWith('\r'))
                line.chop(1);
            pos = newline + 1;
            if (line.isEmpty()) {
                if (lines.isEmpty())
                    continue; // leading empty lines
                break;
            }
            lines.append(line);
        }
    }
    if (lines.isEmpty())
        return fail("The request line is missing.");

    const QByteArrayView requestLine = lines.front();
    // Example: "GET / HTTP/1.1" gives first 3 and last 5, so the target is the one byte "/". A
    // line with one space, or with two adjacent spaces around the target, fails the next test.
    const qsizetype first = requestLine.indexOf(' ');
    const qsizetype last = requestLine.lastIndexOf(' ');
    if (first <= 0 || last <= first + 1)
        return fail("The request line is not \"METHOD target HTTP/1.x\".");
    const QByteArrayView method = requestLine.first(first);
    const QByteArrayView target = requestLine.sliced(first + 1, last - first - 1);
    const QByteArrayView version = requestLine.sliced(last + 1);
    // A target holding a space ("GET /a b HTTP/1.0") lands between the outer spaces and is refused
    // by isVisible.
    if (!isToken(method) || !isVisible(target) || !(version == "HTTP/1.0" || version == "HTTP/1.1"))
        return fail("The request line is not \"METHOD target HTTP/1.x\".");
    m_request.method = method.toByteArray();
    m_request.target = target.toByteArray();
    m_request.version = version.toByteArray();
    m_request.path = targetPath(target);
    if (m_request.path.isEmpty())
        return fail("The request target is neither a path nor an http URL.");

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        // A colon at position 0 means an empty name, and a name ending in a blank ("Host :x") is
        // not a token.
        if (colon <= 0 || !isToken(line.first(colon)))
            return fail("A header line is not \"Name: value\".");
        // trimmed removes blanks around the value, including tabs, before it is checked and
        // stored.
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (!isFieldValue(value))
            return fail("A header value holds a control character.");
        m_request.headers.append({line.first(colon).toByteArray(), value.toByteArray()});
    }

    // Any non-empty Transfer-Encoding value is refused; one with an empty value is
    // indistinguishable from an absent header here.
    if (!m_request.header("Transfer-Encoding").isEmpty())
        return fail("Transfer-Encoding is not accepted; send a Content-Length.");
    QByteArray length;
    bool lengthSeen = false;
    // Repeated Content-Length headers are allowed only when their texts are identical.
    for (const auto& [name, value] : m_request.headers) {
        if (QByteArrayView(name).compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        if (lengthSeen && value != length)
            return fail("The request carries conflicting Content-Length headers.");
        lengthSeen = true;
        length = value;
    }
    if (lengthSeen) {
        // At most nine digits keeps toLongLong far from overflow. Any longer text is reported as
        // too long before its digits are checked.
        if (length.isEmpty() || length.size() > 9)
            return fail(length.size() > 9 ? "The request body is too long." : "The Content-Length is not a number.");
        for (const char c : length)
            if (c < '0' || c > '9')
                return fail("The Content-Length is not a number.");
        m_bodyLength = length.toLongLong();
        if (m_bodyLength > kMaxBodyBytes)
            return fail("The request body is too long.");
    } else if (m_request.method == "POST") {
        return fail("The POST request has no Content-Length.");
    }
    // The body starts right after the blank line. Bytes already buffered beyond the body are cut
    // off here, as append does for later ones.
    m_bodyStart = headLength;
    if (m_buffer.size() > m_bodyStart + m_bodyLength)
        m_buffer.truncate(m_bodyStart + m_bodyLength);
    return takeBody();
}

RequestReader::State RequestReader::takeBody()
{
    // Stays NeedMore until the buffer holds the whole body; each append calls this again.
    if (m_buffer.size() < m_bodyStart + m_bodyLength)
        return m_state;
    // Copies exactly m_bodyLength bytes, then frees the buffer.
    m_request.body = m_buffer.sliced(m_bodyStart, m_bodyLength);
    m_buffer.clear();
    m_state = State::Complete;
    return m_state;
}

RequestReader::State parseRequest(QByteArrayView bytes, HttpRequest* request, QByteArray* error)
{
    // A fresh reader per call, so nothing carries over between parses.
    RequestReader reader;
    reader.append(bytes);
    const auto state = reader.finish();
    if (request)
        *request = reader.request();
    if (error)
        *error = reader.error();
    return state;
}

} // namespace vz::mapserver
