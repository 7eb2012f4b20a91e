/*
 * Gathers bytes into a block in memory and writes each full block through an unbuffered file,
 * looping over partial writes so that a failure is reported with its cause. open must come before
 * write and commit. Replace mode writes through QSaveFile, which keeps any earlier file until
 * commit. The destructor cancels, so a writer dropped before commit leaves a Replace target as it
 * was. The test write limit is one atomic value that every writer reads.
 */
#include "core/common/FileWriter.h"

#include <QFile>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace vz {
namespace {

constexpr qsizetype kBlockSize = 64 * 1024;

std::atomic<qint64> s_writeLimit{-1};

} // namespace

QString systemErrorText(int systemError)
{
    return QString::fromLocal8Bit(std::strerror(systemError));
}

FileWriter::FileWriter(QString fileName, Mode mode) : m_fileName(std::move(fileName)), m_mode(mode)
{
    // The extra room lets a write that crosses the block threshold append without reallocating.
    m_block.reserve(kBlockSize + 512);
}

FileWriter::~FileWriter()
{
    cancel();
}

void FileWriter::setWriteLimitForTesting(qint64 bytes)
{
    s_writeLimit = bytes;
}

Error FileWriter::failure(int systemError) const
{
    // An errno reason comes first; otherwise the device's own error text is used, and "Unknown
    // error" when both are empty.
    QString reason = systemError ? systemErrorText(systemError) : (m_file ? m_file->errorString() : QString());
    if (reason.isEmpty())
        reason = QStringLiteral("Unknown error");
    return Error{75, reason};
}

Status FileWriter::open()
{
    if (m_mode == Replace) {
        auto file = std::make_unique<QSaveFile>(m_fileName);
        m_file = std::move(file);
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return std::unexpected(failure());
    } else {
        m_file = std::make_unique<QFile>(m_fileName);
        // NewOnly makes open fail when the file already exists.
        const QIODevice::OpenMode how = m_mode == CreateNew ? QIODevice::NewOnly : QIODevice::Append;
        if (!m_file->open(QIODevice::WriteOnly | how | QIODevice::Unbuffered))
            return std::unexpected(failure());
    }
    // m_written counts only what this open has written, and the test limit is measured against it.
    m_written = 0;
    return {};
}

Status FileWriter::write(const QByteArray& bytes)
{
    if (!m_file || !m_file->isOpen())
        return fail(75, QStringLiteral("Bad file mode"));
    m_block += bytes;
    // Writes smaller than a block stay in memory until a later write fills the block or commit
    // runs.
    if (m_block.size() < kBlockSize)
        return {};
    return flushBlock();
}

Status FileWriter::flushBlock()
{
    const char* at = m_block.constData();
    qint64 left = m_block.size();
    const qint64 limit = s_writeLimit.load();
    while (left > 0) {
        qint64 chunk = left;
        if (limit >= 0) {
            // The chunk is cut to the remaining allowance: with a limit of 100 and 100 already
            // written it becomes 0, and the write fails with ENOSPC.
            chunk = std::min(chunk, limit - m_written);
            if (chunk <= 0)
                return std::unexpected(failure(ENOSPC));
        }
        // After a short write the next one fails at once and says why.
        const qint64 written = m_file->write(at, chunk);
        if (written <= 0)
            return std::unexpected(failure());
        at += written;
        left -= written;
        m_written += written;
    }
    // The block is cleared only after all of it is written; after a failure the unwritten bytes
    // stay queued.
    m_block.clear();
    return {};
}

Status FileWriter::commit()
{
    if (!m_file || !m_file->isOpen())
        return fail(75, QStringLiteral("Bad file mode"));
    if (auto ok = flushBlock(); !ok)
        return ok;
    // Only Replace mode makes a QSaveFile, so only that mode commits; the other modes flush and
    // close.
    if (auto* save = dynamic_cast<QSaveFile*>(m_file.get())) {
        if (!save->commit())
            return std::unexpected(failure());
    } else {
        if (!m_file->flush())
            return std::unexpected(failure());
        m_file->close();
    }
    // Once the device is released, any later write or commit answers "Bad file mode".
    m_file.reset();
    return {};
}

void FileWriter::cancel()
{
    // cancelWriting drops the temporary file, so the earlier file keeps its contents.
    if (auto* save = dynamic_cast<QSaveFile*>(m_file.get()))
        save->cancelWriting();
    m_file.reset();
    m_block.clear();
}

} // namespace vz
