#pragma once

#include "core/data/Database.h"

#include <QString>
#include <QTemporaryDir>

/// A private application folder and settings store for one test process: $VELLZIP_HOME and
/// $VELLZIP_SETTINGS point into a temporary folder that disappears with the object.
class TestEnv
{
public:
    TestEnv();

    /// Application folder, with trailing "/".
    QString home() const;
    QString settingsPath() const;
    QString tempPath() const { return m_dir.path() + QLatin1Char('/'); }

    /// Folder of the built default databases; empty when they have not been built.
    static QString defaultDataDir();
    /// A file of tests/data.
    static QString fixture(const QString& name);

    /// A new database file built from an .sql fixture (or SQL text).
    static vz::Result<vz::data::DatabasePtr> databaseFromSql(const QString& path, const QString& sql);
    /// Copies the default databases and workgroup files into folder (with trailing "/").
    static bool copyDefaultData(const QString& folder);

private:
    QTemporaryDir m_dir;
};
