#pragma once

#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <memory>

namespace vz::cli {

/// Exit codes the tool documents.
enum ExitCode : int { ExitOk = 0, ExitNotFound = 1, ExitUsage = 2, ExitFileError = 3 };

/// Where results go: standard output as they come, or a file written under a temporary name and
/// put in place only when everything was written (QSaveFile), so a failure leaves no partial file.
class Sink
{
public:
    /// Standard output when path is empty.
    explicit Sink(const QString& path);
    ~Sink();
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    /// False with error() set when the file cannot be created.
    bool open();
    /// False once a write failed; a reader that went away (broken pipe) sets brokenPipe().
    bool write(const QByteArray& bytes);
    /// Puts the file in place (file) or flushes (standard output).
    bool commit();

    bool brokenPipe() const { return m_brokenPipe; }
    QString error() const { return m_error; }
    bool toFile() const { return !m_path.isEmpty(); }

private:
    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    bool m_brokenPipe = false;
    QString m_error;
};

enum class Format { Text, Csv, Json };

/// One result table written in the chosen form: aligned columns, RFC 4180 CSV (CR LF, fields
/// quoted when they hold a comma, quote or line break) or one JSON array of objects keyed by the
/// headers. Text rows are kept until the end to size the columns; CSV rows go out as they come.
class Table
{
public:
    Table(Sink& sink, Format format, QStringList headers);
    /// False when the output failed (stop producing rows).
    bool add(const QStringList& row);
    bool finish();
    int rows() const { return m_rows; }

private:
    Sink& m_sink;
    Format m_format;
    QStringList m_headers;
    QList<QStringList> m_pending;
    int m_rows = 0;
    bool m_ok = true;
};

QString csvField(const QString& value);

} // namespace vz::cli
