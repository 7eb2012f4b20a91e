/*
 * Reads a map answer while its bytes arrive. MapAnswerReader keeps every byte up to its limit. On
 * each append it resumes the searches for the image signature and the blank line where the last
 * search stopped, so no byte is scanned twice. answer() derives the head, status line and code
 * from the recorded offsets. The free functions turn a status line into a code, a code into an
 * action, and a line into error text.
 */
#include "core/tiger/MapAnswer.h"

#include "core/common/Cp1252.h"
#include "core/common/Formats.h"
#include "core/common/GetField.h"

#include <algorithm>

namespace vz::tiger {

namespace {

constexpr QByteArrayView kBlankLine = "\r\n\r\n";

// Searches bytes for what from scanned on; answers the offset or -1 and moves scanned past
// every position that can no longer start a match.
qsizetype resumeSearch(const QByteArray& bytes, QByteArrayView what, qsizetype& scanned)
{
    const qsizetype found = bytes.indexOf(what, scanned);
    if (found >= 0)
        return found;
    // With 10 bytes and a 4-byte pattern the next search starts at 7, because positions 7 to 9
    // could still begin a match once more bytes come.
    scanned = std::max(scanned, bytes.size() - what.size() + 1);
    return -1;
}

} // namespace

QString MapAnswer::headText() const
{
    return cp1252::decode(head);
}

MapAnswerReader::MapAnswerReader(qsizetype limit) : m_limit(limit) {}

bool MapAnswerReader::append(QByteArrayView chunk)
{
    // The test is written as a subtraction so it cannot overflow; once over the limit, every later
    // call fails without looking at its chunk.
    if (m_overLimit || chunk.size() > m_limit - m_bytes.size()) {
        m_overLimit = true;
        return false;
    }
    m_bytes.append(chunk);
    if (m_imageStart < 0)
        m_imageStart = resumeSearch(m_bytes, kImageSignature, m_imageScanned);
    // The blank line ends the head only when it comes before the image: image bytes are never
    // read for one.
    if (m_headEnd < 0 && !m_headSettled) {
        const qsizetype blank = resumeSearch(m_bytes, kBlankLine, m_headScanned);
        if (blank >= 0 && (m_imageStart < 0 || blank < m_imageStart))
            m_headEnd = blank + kBlankLine.size();
        // After the image start is known the blank-line search is never run again, so a blank line
        // inside the image cannot end the head.
        m_headSettled = m_imageStart >= 0;
    }
    return true;
}

MapAnswer MapAnswerReader::answer() const
{
    MapAnswer a;
    a.headEnd = m_headEnd;
    a.imageStart = m_imageStart;
    a.headComplete = m_headEnd >= 0 || m_imageStart >= 0;
    qsizetype headSize = m_bytes.size();
    if (m_imageStart >= 0)
        headSize = m_imageStart;
    if (m_headEnd >= 0)
        headSize = std::min(headSize, m_headEnd);
    a.head = m_bytes.left(headSize);
    const qsizetype lineEnd = a.head.indexOf("\r\n");
    // A partial first line yields no status, so statusCode stays 0 until its CR LF or the end of
    // the head arrives.
    if (lineEnd >= 0 || a.headComplete) {
        a.statusLine = cp1252::decode(lineEnd >= 0 ? a.head.left(lineEnd) : a.head);
        a.statusCode = statusCodeOf(a.statusLine);
    }
    return a;
}

QByteArrayView MapAnswerReader::image() const
{
    if (m_imageStart < 0)
        return {};
    return QByteArrayView(m_bytes).sliced(m_imageStart);
}

void MapAnswerReader::clear()
{
    *this = MapAnswerReader(m_limit);
}

MapAnswer readMapAnswer(QByteArrayView received)
{
    // The limit equals the input size, so the single append always succeeds.
    MapAnswerReader reader(received.size());
    reader.append(received);
    return reader.answer();
}

QString statusLineOf(const QString& head)
{
    const qsizetype end = head.indexOf(QLatin1String("\r\n"));
    return end < 0 ? head : head.left(end);
}

int statusCodeOf(const QString& statusLine)
{
    const QString field = GetField(statusLine, QStringLiteral(" "), 2);
    return fmt::roundToInt32(fmt::numericValue(field)).value_or(0);
}

AnswerAction answerAction(int statusCode)
{
    // Boundaries: 401 asks for a password; 400 and 300 show an error; 299 and the unknown code 0
    // keep waiting.
    if (statusCode > 400)
        return AnswerAction::AskPassword;
    if (statusCode > 299)
        return AnswerAction::ShowError;
    return AnswerAction::Wait;
}

QString serverErrorText(const QString& statusLine)
{
    return QStringLiteral("Error ") + GetField(statusLine, QStringLiteral(" "), 2) +
           QStringLiteral(" returned from server.\r\n") + statusLine;
}

} // namespace vz::tiger
