#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vz::tiger {

/// Most bytes one map answer may deliver, head included. A GIF87a image codes each pixel in at
/// most 12 bits, so even a 3840 x 2160 map (8.3 million pixels) takes under 12.5 MB with its
/// block lengths and colour table; 16 MiB leaves room for the head and stops a server that never
/// ends from filling memory or disk.
inline constexpr qsizetype kMaxAnswerBytes = 16 * 1024 * 1024;

/// The signature an image must start with; no other one is taken.
inline constexpr QByteArrayView kImageSignature = "GIF87a";

/// What the bytes of an answer received so far say. Everything before the first "GIF87a" is
/// the head (cut at the blank line that ends it when that comes first); the image runs from
/// that signature to the last byte received. Once found, the image start never moves as more
/// bytes arrive.
struct MapAnswer
{
    QByteArray head;
    bool headComplete = false; ///< the blank line or the image has arrived
    QString statusLine;        ///< the first line, once it is complete (or the head is)
    int statusCode = 0;        ///< field 2 of the status line; 0 while unknown or not a number
    qsizetype headEnd = -1;    ///< offset just past the blank line ending the head, -1 while none
    qsizetype imageStart = -1; ///< offset of the first "GIF87a", -1 while none

    bool hasImage() const { return imageStart >= 0; }
    /// The head as text, one character per byte (Windows-1252), for the password dialog.
    QString headText() const;
};

/// Collects the bytes of one answer up to a limit and reads them incrementally, so a long
/// answer is scanned once.
class MapAnswerReader
{
public:
    explicit MapAnswerReader(qsizetype limit = kMaxAnswerBytes);

    /// Adds arriving bytes. False when they would take the answer past the limit: nothing of
    /// them is kept and every later call fails too; the download must stop.
    bool append(QByteArrayView chunk);

    bool overLimit() const { return m_overLimit; }
    /// Bytes received, head included (the count the status panel shows).
    qsizetype size() const { return m_bytes.size(); }
    const QByteArray& bytes() const { return m_bytes; }
    qsizetype limit() const { return m_limit; }

    MapAnswer answer() const;
    /// The image bytes received so far, from "GIF87a" on; empty while there is no image.
    QByteArrayView image() const;

    /// Forgets everything, for a new request on the same reader.
    void clear();

private:
    QByteArray m_bytes;
    qsizetype m_limit;
    qsizetype m_headEnd = -1;
    qsizetype m_imageStart = -1;
    qsizetype m_headScanned = 0;  ///< where the search for the blank line resumes
    qsizetype m_imageScanned = 0; ///< where the search for the signature resumes
    bool m_headSettled = false;   ///< the image has arrived, so the head can no longer grow
    bool m_overLimit = false;
};

/// The reading of a whole answer's bytes at once (no limit).
MapAnswer readMapAnswer(QByteArrayView received);

/// Status line of a head: the text before its first CR LF, or the whole head.
QString statusLineOf(const QString& head);

/// The number in field 2 of a status line split at blanks; 0 when it is not a number.
int statusCodeOf(const QString& statusLine);

/// What the download does about a status code: above 400 it asks for a password (401, 403,
/// 404, 407, 500 ...), above 299 it shows the server's error (400 included), else it waits on.
enum class AnswerAction
{
    Wait,
    AskPassword,
    ShowError
};
AnswerAction answerAction(int statusCode);

/// "Error " field 2 " returned from server." CR LF and the status line.
QString serverErrorText(const QString& statusLine);

/// Shown when an answer passes kMaxAnswerBytes.
inline const QString kAnswerTooLargeText =
    QStringLiteral("The answer from the Tiger Mapping Service is too large.  The download was stopped.");

} // namespace vz::tiger
