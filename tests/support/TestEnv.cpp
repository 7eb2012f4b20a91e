/*
 * Sets up a private environment for one test process. The constructor creates the home folder
 * inside a temporary directory and exports environment variables that point the program at that
 * home, at a settings database beside it, at the built default data folder and at the source
 * resources. Any code that reads those variables must therefore run after a TestEnv exists. Static
 * helpers locate test fixtures, build a database from SQL, and copy the built default databases
 * into a folder.
 */
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestEnv::TestEnv()
{
    QDir().mkpath(home());
    qputenv("VELLZIP_HOME", home().toUtf8());
    qputenv("VELLZIP_SETTINGS", settingsPath().toUtf8());
    // When the default databases have not been built, defaultDataDir() returns an empty string, so
    // this variable is set to an empty value.
    qputenv("VELLZIP_DEFAULT_DATA_DIR", defaultDataDir().toUtf8());
    qputenv("VELLZIP_RESOURCE_DIR", QByteArray(VELLZIP_SOURCE_DIR "/resources"));
}

QString TestEnv::home() const
{
    return m_dir.path() + QStringLiteral("/home/");
}

QString TestEnv::settingsPath() const
{
    return m_dir.path() + QStringLiteral("/settings/settings.db");
}

QString TestEnv::defaultDataDir()
{
    const QString dir = QStringLiteral(VELLZIP_SOURCE_DIR "/data/out/");
    return QFileInfo::exists(dir + QStringLiteral("vellZipMaster.db")) ? dir : QString();
}

QString TestEnv::fixture(const QString& name)
{
    return QStringLiteral(VELLZIP_TEST_DATA_DIR "/") + name;
}

vz::Result<vz::data::DatabasePtr> TestEnv::databaseFromSql(const QString& path, const QString& sql)
{
    QString text = sql;
    // The argument is read as a file path only when such a file exists; otherwise it is used as
    // the SQL text itself.
    if (QFileInfo(sql).isFile()) {
        QFile f(sql);
        if (!f.open(QIODevice::ReadOnly))
            return vz::fail(-1, QStringLiteral("Cannot read %1").arg(sql));
        text = QString::fromUtf8(f.readAll());
    }
    // Removing the file first makes Database::create start from a new, empty file instead of one
    // left by an earlier run.
    QFile::remove(path);
    auto db = vz::data::Database::create(path);
    if (!db)
        return db;
    if (auto ok = (*db)->exec(text); !ok)
        return std::unexpected(ok.error());
    return db;
}

bool TestEnv::copyDefaultData(const QString& folder)
{
    const QString from = defaultDataDir();
    if (from.isEmpty())
        return false;
    QDir().mkpath(folder);
    for (const QString& name : {QStringLiteral("vellZipMaster.db"), QStringLiteral("ZipCodeRegister.db"),
                                QStringLiteral("ZipCodeCensus.db"), QStringLiteral("vellZipGeography.db"),
                                QStringLiteral("Codex.mdw"), QStringLiteral("ShapeDB.mdw")}) {
        // QFile::copy fails when the destination already exists, so any earlier copy is removed
        // first.
        QFile::remove(folder + name);
        if (!QFile::copy(from + name, folder + name))
            return false;
        // The copies get owner read and write permission, so tests can change them whatever
        // permissions the source files have.
        QFile(folder + name).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return true;
}
