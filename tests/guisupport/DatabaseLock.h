#pragma once

#include "core/data/Database.h"

#include <QFileInfo>
#include <QString>

/// An exclusive lock on a database file for as long as it is held: a job that reads the file
/// waits (a connection's busy timeout is 5 s) until the lock goes. Locking a master database's
/// workgroup file holds a job before it has logged in, while the program's own connection stays
/// usable: the test can act while the job is known to be running.
class DatabaseLock
{
public:
    explicit DatabaseLock(const QString& path)
    {
        auto db = vz::data::Database::open(path);
        if (db && (*db)->exec(QStringLiteral("BEGIN EXCLUSIVE")))
            m_db = *db;
    }
    ~DatabaseLock() { release(); }
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;

    /// The workgroup file beside a master database.
    static QString workgroupOf(const QString& masterPath)
    {
        return QFileInfo(masterPath).path() + QStringLiteral("/Codex.mdw");
    }

    /// Commits a change to a database file from a connection of its own, so that what the
    /// program's connection keeps from the file's rows (an index in memory) counts as stale and
    /// the next job reads the file itself.
    static bool touch(const QString& path)
    {
        static int version = 1000;
        auto db = vz::data::Database::open(path);
        return db && (*db)->exec(QStringLiteral("PRAGMA user_version = ") + QString::number(++version)).has_value();
    }

    bool held() const { return m_db != nullptr; }
    void release()
    {
        if (m_db)
            (void)m_db->exec(QStringLiteral("ROLLBACK"));
        m_db.reset();
    }

private:
    vz::data::DatabasePtr m_db;
};
