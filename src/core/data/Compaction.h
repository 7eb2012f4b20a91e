#pragma once

#include "core/common/Error.h"
#include "core/common/Job.h"

#include <QString>

namespace vz::data {

struct DatabaseSource;

/// The files a compaction of the database at a path P works with.
struct CompactionFiles
{
    QString database; ///< P
    QString backup;   ///< P + "save": the copy made before compacting, never deleted by the program
    QString fresh;    ///< P + "new": the compacted file until it takes P's place

    static CompactionFiles of(const QString& path);
};

/// Rebuilds the database of source into a compacted file and puts it in place:
/// 1. a leftover P + "new" is removed;
/// 2. P is copied to P + "save" (written beside it and renamed over the older backup, so a
///    failed copy keeps that backup);
/// 3. a connection logged in as source says writes the compacted copy to P + "new" (VACUUM INTO)
///    and closes;
/// 4. P + "new" takes P's permissions, is flushed to disk, checked to open as a database, and
///    renamed over P in one step, so P is at every moment either the old file or the new one.
/// Any failure, and a cancel request before step 4, leaves P as it was and P + "new" removed.
/// No connection may be open on P meanwhile (the caller closes its own first).
/// The engine has no encryption: the compacted file is as readable as P was.
///
/// Runs on any thread; touches no state of the program.
Status compactDatabase(const DatabaseSource& source, const JobControl& control);

/// "Unable to Compact Database at this time." + CR LF + "Error " + number + " " + description +
/// CR LF + "Shutting Down vellZip Manager".
QString compactionFailureText(const Error& error);

/// The message of a compaction that completed.
inline const QString kCompactionCompleted = QStringLiteral("Database Compaction Completed successfuly.");

} // namespace vz::data
