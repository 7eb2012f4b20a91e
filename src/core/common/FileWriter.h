#pragma once

#include "core/common/Error.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QFileDevice;

namespace vz {

/// Writes a file the program makes (exports, reports, the error log) in blocks, each written
/// whole or failed with the system's reason ("No space left on device"): a file's own buffer
/// would report a disk that fills part-way through as "Unknown error".
///
/// Replace writes under a temporary name and puts the file in place at commit(), so a failing
/// write leaves an earlier file of that name as it was; Append adds to the end of the file;
/// CreateNew makes a file that must not exist yet (open() fails when it does) and writes it in place.
/// Errors carry number 75 and the system's reason; fileName() says which file.
class FileWriter
{
public:
    enum Mode { Replace, Append, CreateNew };

    explicit FileWriter(QString fileName, Mode mode = Replace);
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    QString fileName() const { return m_fileName; }

    Status open();
    /// Queues bytes; a full block goes to the file at once.
    Status write(const QByteArray& bytes);
    /// Writes what is queued and puts the file in place.
    Status commit();
    /// Drops a Replace file's new contents (the earlier file stays).
    void cancel();

    /// Test hook: from now on every writer refuses to write more than bytes into a file, as a
    /// full disk does (ENOSPC); a negative number lifts the limit.
    static void setWriteLimitForTesting(qint64 bytes);

private:
    Status flushBlock();
    Error failure(int systemError = 0) const;

    QString m_fileName;
    Mode m_mode;
    std::unique_ptr<QFileDevice> m_file;
    QByteArray m_block;
    qint64 m_written = 0;
};

/// The system's reason for an errno value, as the messages show it.
QString systemErrorText(int systemError);

} // namespace vz
