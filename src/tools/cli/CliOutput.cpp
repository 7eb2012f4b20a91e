/*
 * Writes command results either straight to standard output or into a QSaveFile that replaces its
 * target only on commit, and lays rows out as aligned text, CSV or JSON on top of that. A Sink
 * must be opened before writing. After any failed write it refuses further writes and commits, and
 * records either an error message or a broken pipe. A Table writes through one Sink: CSV lines go
 * out at construction and on each add, while text and JSON rows are held until finish, which
 * writes them and then commits the Sink. Once a write fails, the Table stops taking rows and
 * finish returns false.
 */
#include "CliOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vz::cli {

Sink::Sink(const QString& path) : m_path(path) {}

// After a successful commit m_file is reset, so cancelWriting only reaches a file whose commit
// never ran or was never tried.
Sink::~Sink()
{
    // An uncommitted file is discarded by QSaveFile: nothing half-written stays behind.
    if (m_file)
        m_file->cancelWriting();
}

// An empty path means standard output, which needs no opening, so this succeeds at once and m_file
// stays null; write and commit pick stdout by m_file being null.
bool Sink::open()
{
    if (m_path.isEmpty())
        return true;
    m_file = std::make_unique<QSaveFile>(m_path);
    if (!m_file->open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write %1: %2").arg(m_path, m_file->errorString());
        return false;
    }
    return true;
}

// Any recorded error or broken pipe blocks all later output, so a caller that ignores one false
// return cannot append bytes after a gap.
bool Sink::write(const QByteArray& bytes)
{
    if (!m_error.isEmpty() || m_brokenPipe)
        return false;
    if (m_file) {
        if (m_file->write(bytes) != bytes.size()) {
            m_error = QStringLiteral("cannot write %1: %2").arg(m_path, m_file->errorString());
            return false;
        }
        return true;
    }
    // Each chunk is flushed at once, so EPIPE from a reader that closed shows up on this call;
    // errno is read right after the failing call, before anything can overwrite it.
    if (std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) !=
            static_cast<std::size_t>(bytes.size()) ||
        std::fflush(stdout) != 0) {
        // EPIPE is kept apart from other errors, because callers treat it as a reader that stopped
        // early rather than as a failure to report.
        if (errno == EPIPE)
            m_brokenPipe = true;
        else
            m_error = QStringLiteral("cannot write to standard output: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

bool Sink::commit()
{
    if (!m_error.isEmpty() || m_brokenPipe)
        return false;
    if (m_file) {
        // The target is replaced only here; when commit fails, QSaveFile has already dropped the
        // temporary file, and m_file is reset either way so the destructor does not cancel it
        // again.
        if (!m_file->commit()) {
            m_error = QStringLiteral("cannot write %1: %2").arg(m_path, m_file->errorString());
            m_file.reset();
            return false;
        }
        m_file.reset();
        return true;
    }
    if (std::fflush(stdout) != 0) {
        if (errno == EPIPE)
            m_brokenPipe = true;
        else
            m_error = QStringLiteral("cannot write to standard output: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

QString csvField(const QString& value)
{
    // Quoting is needed only for a comma, quote, CR or LF; for example a"b,c becomes "a""b,c",
    // while plain text is returned unchanged.
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n')) &&
        !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

namespace {

QByteArray csvLine(const QStringList& row)
{
    QStringList fields;
    fields.reserve(row.size());
    for (const QString& v : row)
        fields << csvField(v);
    // Each record ends with CR LF and is encoded as UTF-8.
    return (fields.join(QLatin1Char(',')) + QStringLiteral("\r\n")).toUtf8();
}

} // namespace

Table::Table(Sink& sink, Format format, QStringList headers)
    : m_sink(sink), m_format(format), m_headers(std::move(headers))
{
    // If the header write fails, m_ok turns false and every later add and finish returns false.
    if (m_format == Format::Csv)
        m_ok = m_sink.write(csvLine(m_headers));
}

bool Table::add(const QStringList& row)
{
    if (!m_ok)
        return false;
    // m_rows counts every row handed over while the table is still good, including one whose CSV
    // write then fails.
    ++m_rows;
    if (m_format == Format::Csv)
        m_ok = m_sink.write(csvLine(row));
    else
        m_pending << row;
    return m_ok;
}

bool Table::finish()
{
    if (!m_ok)
        return false;
    if (m_format == Format::Json) {
        QJsonArray array;
        for (const QStringList& row : std::as_const(m_pending)) {
            QJsonObject object;
            // Keys come from the headers: a row shorter than the headers gets empty strings for
            // the missing keys, and cells past the header count are dropped.
            for (qsizetype i = 0; i < m_headers.size(); ++i)
                object.insert(m_headers.at(i), i < row.size() ? row.at(i) : QString());
            array.append(object);
        }
        m_ok = m_sink.write(QJsonDocument(array).toJson(QJsonDocument::Indented));
    } else if (m_format == Format::Text) {
        QList<qsizetype> widths;
        // Each column's width is the longest of its header and its cells; for example, header City
        // (4) with cells Boston and Reno gives 6. Cells past the header count do not widen
        // anything.
        for (const QString& h : std::as_const(m_headers))
            widths << h.size();
        for (const QStringList& row : std::as_const(m_pending))
            for (qsizetype i = 0; i < row.size() && i < widths.size(); ++i)
                widths[i] = std::max(widths[i], row.at(i).size());
        auto line = [&widths](const QStringList& row) {
            QString text;
            for (qsizetype i = 0; i < row.size(); ++i) {
                if (i > 0)
                    text += QStringLiteral("  ");
                // The last cell is not padded, so lines carry no trailing blanks; widths.value
                // gives 0 past the header count, which leaves such a cell as it stands.
                text += i + 1 < row.size() ? row.at(i).leftJustified(widths.value(i)) : row.at(i);
            }
            return (text + QLatin1Char('\n')).toUtf8();
        };
        QByteArray out = line(m_headers);
        for (const QStringList& row : std::as_const(m_pending)) {
            out += line(row);
            // Written in pieces, so a reader that stops early stops the work too.
            if (out.size() > 16384) {
                // A failed chunk ends finish at once, without a commit.
                if (!(m_ok = m_sink.write(out)))
                    return false;
                out.clear();
            }
        }
        m_ok = m_sink.write(out);
    }
    // CSV reaches here with everything already written; every format commits the Sink only after
    // its last write succeeded.
    return m_ok && m_sink.commit();
}

} // namespace vz::cli
