#include "core/data/Compaction.h"

#include "core/data/CancelGuard.h"
#include "core/data/DatabaseSource.h"
#include "core/data/Transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace vz::data {
namespace {

// The program's number for a file that cannot be read, written, renamed or deleted.
constexpr int kFileError = 75;

Error fileError(const QString& what, const QString& path, const QString& reason)
{
    return Error{kFileError, what + QLatin1Char(' ') + path + QStringLiteral(": ") + reason};
}

/// Removes path when it exists (a dangling link counts).
Status removeIfThere(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return {};
    QFile file(path);
    if (!file.remove())
        return std::unexpected(fileError(QStringLiteral("Cannot delete"), path, file.errorString()));
    return {};
}

/// Copies from to to, written beside to and renamed over it once complete and on disk.
Status copyFile(const QString& from, const QString& to, const JobControl& control)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return std::unexpected(fileError(QStringLiteral("Cannot read"), from, in.errorString()));
    QSaveFile out(to);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        return std::unexpected(fileError(QStringLiteral("Cannot write"), to, out.errorString()));
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(block.data(), block.size());
        if (got < 0)
            return std::unexpected(fileError(QStringLiteral("Cannot read"), from, in.errorString()));
        if (got == 0)
            break;
        if (out.write(block.constData(), got) != got)
            return std::unexpected(fileError(QStringLiteral("Cannot write"), to, out.errorString()));
        if (control.cancelled())
            return std::unexpected(jobCancelledError());
    }
    if (!out.commit())
        return std::unexpected(fileError(QStringLiteral("Cannot write"), to, out.errorString()));
    QFile::setPermissions(to, in.permissions());
    return {};
}

/// Forces a file's contents to disk.
Status syncFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || ::fsync(file.handle()) != 0)
        return std::unexpected(fileError(QStringLiteral("Cannot write"), path,
                                         file.isOpen() ? qt_error_string(errno) : file.errorString()));
    return {};
}

/// Makes a rename in the folder of path durable; a folder that cannot be synced (some file
/// systems refuse) still holds the renamed file.
void syncFolderOf(const QString& path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

/// Steps 2 and 3: the backup, then the compacted copy, both from one logged-in connection.
Status backUpAndCompact(const DatabaseSource& source, const CompactionFiles& files, const JobControl& control)
{
    auto db = source.open();
    if (!db)
        return std::unexpected(db.error());
    {
        // A read transaction keeps any other writer out while the file is copied byte for byte.
        auto reading = Transaction::begin(**db);
        if (!reading)
            return std::unexpected(reading.error());
        if (auto n = (*db)->count(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1")); !n)
            return std::unexpected(n.error());
        if (auto copied = copyFile(files.database, files.backup, control); !copied)
            return copied;
    }
    CancelGuard cancel(**db, control);
    if (auto vacuumed = (*db)->query(QStringLiteral("VACUUM INTO ?1"), {files.fresh}); !vacuumed)
        return std::unexpected(control.cancelled() ? jobCancelledError() : vacuumed.error());
    return {};
}

/// Step 4 up to the rename: the new file as P was, on disk, and a database.
Status prepareFresh(const CompactionFiles& files)
{
    QFile::setPermissions(files.fresh, QFile::permissions(files.database));
    if (auto synced = syncFile(files.fresh); !synced)
        return synced;
    auto check = Database::open(files.fresh, Database::Mode::ReadOnly);
    if (!check)
        return std::unexpected(check.error());
    return {};
}

} // namespace

CompactionFiles CompactionFiles::of(const QString& path)
{
    return {path, path + QStringLiteral("save"), path + QStringLiteral("new")};
}

Status compactDatabase(const DatabaseSource& source, const JobControl& control)
{
    const CompactionFiles files = CompactionFiles::of(source.path);
    if (auto removed = removeIfThere(files.fresh); !removed)
        return removed;
    if (!QFileInfo(files.database).isFile())
        return fail(-14, QStringLiteral("Could not find file '%1'.").arg(files.database));

    Status done = backUpAndCompact(source, files, control);
    if (done)
        done = prepareFresh(files);
    if (done && control.cancelled())
        done = std::unexpected(jobCancelledError());
    // One rename replaces P: no moment without a database at P, and no half-written one.
    if (done && std::rename(QFile::encodeName(files.fresh).constData(),
                            QFile::encodeName(files.database).constData()) != 0)
        done = std::unexpected(fileError(QStringLiteral("Cannot replace"), files.database, qt_error_string(errno)));
    if (!done) {
        (void)removeIfThere(files.fresh);
        return done;
    }
    syncFolderOf(files.database);
    return {};
}

QString compactionFailureText(const Error& error)
{
    return QStringLiteral("Unable to Compact Database at this time.\r\nError ") + QString::number(error.number) +
           QLatin1Char(' ') + error.description + QStringLiteral("\r\nShutting Down vellZip Manager");
}

} // namespace vz::data
