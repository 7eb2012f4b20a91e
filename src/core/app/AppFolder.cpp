/*
 * Decides where the program's files live and prepares them. fromEnvironment reads four environment
 * variables once, falling back to the desktop's default folders and to the folders shipped beside
 * the running program. The resulting Locations feed layOutApplicationFolder and layOutDataNotes.
 * layOutApplicationFolder copies shipped resources and default databases without overwriting and
 * records database paths in the settings store, and layOutDataNotes runs on every start.
 * useDefaultDatabasePaths repeats the same four file names for a start whose settings cannot be
 * read.
 */
#include "core/app/AppFolder.h"

#include "core/app/AppState.h"
#include "core/app/SettingsStore.h"
#include "core/app/ShippedFolders.h"
#include "core/common/FileWriter.h"
#include "core/app/vellRegMgr.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <cerrno>

namespace vz::app {
namespace {

// Copies every file under from into to, keeping the relative layout; to must end in "/" because
// the relative path is appended directly. A missing source folder counts as success, and the first
// failed copy or rename stops the walk.
Status copyTree(const QString& from, const QString& to)
{
    if (!QFileInfo(from).isDir())
        return {};
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        // For example, from/templates/a.htm lands at to + "templates/a.htm".
        const QString dst = to + QDir(from).relativeFilePath(src);
        // A file already present is left as it is, so the user's edits survive later starts.
        if (QFileInfo::exists(dst))
            continue;
        QDir().mkpath(QFileInfo(dst).absolutePath());
        // Copy under a temporary name first, so an interrupted start never leaves half a file.
        const QString part = dst + QStringLiteral(".part");
        // Clears a .part left by an earlier interrupted copy, since QFile::copy does not overwrite
        // an existing file.
        QFile::remove(part);
        QFile source(src);
        if (!source.copy(part))
            return fail(-1, QStringLiteral("Cannot copy %1 to %2: %3").arg(src, dst, source.errorString()));
        if (QFile copied(part); !copied.rename(dst))
            return fail(-1, QStringLiteral("Cannot copy %1 to %2: %3").arg(src, dst, copied.errorString()));
        // Adds owner write permission, so copies of read-only installed files can still be changed
        // in the application folder.
        QFile(dst).setPermissions(QFile(dst).permissions() | QFileDevice::WriteOwner);
    }
    return {};
}

} // namespace

Locations Locations::fromEnvironment(const QProcessEnvironment& env)
{
    // An unset variable and an empty one both read as empty and fall back to the default.
    auto named = [&env](const char* name) { return env.value(QString::fromLatin1(name)); };
    Locations where;
    const QString home = named("VELLZIP_HOME");
    where.appFolder =
        withSlash(home.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/vellzip"
                                 : QDir(home).absolutePath());
    const QString settings = named("VELLZIP_SETTINGS");
    where.settingsPath = settings.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                                  QStringLiteral("/vellzip/settings.db")
                                            : settings;
    const QString resources = named("VELLZIP_RESOURCE_DIR");
    const QString data = named("VELLZIP_DEFAULT_DATA_DIR");
    ShippedFolders shipped;
    // The shipped folders are looked up only when at least one of the two variables is missing.
    if (resources.isEmpty() || data.isEmpty())
        shipped = shippedFolders(runningProgramFolder());
    where.resourceFolder = resources.isEmpty() ? shipped.resources : withSlash(resources);
    where.defaultDataFolder = data.isEmpty() ? shipped.defaultData : withSlash(data);
    return where;
}

void layOutDataNotes(const Locations& where)
{
    const QString name = QStringLiteral("DATA-NOTES.md");
    const QString dataFolder = where.appFolder + QStringLiteral("Data/");
    // Does nothing unless Data/ exists, the notes are absent there and the default data folder has
    // them.
    if (!QFileInfo(dataFolder).isDir() || QFileInfo::exists(dataFolder + name) ||
        !QFileInfo::exists(where.defaultDataFolder + name))
        return;
    // Under a temporary name first, so an interrupted start never leaves half a file.
    const QString part = dataFolder + name + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(where.defaultDataFolder + name, part) || !QFile::rename(part, dataFolder + name))
        QFile::remove(part); // the notes are a help, not a need: the start goes on without them
}

Status layOutApplicationFolder(const Locations& where, SettingsStore& store)
{
    const QString& appFolder = where.appFolder;
    if (!QDir().mkpath(appFolder))
        return fail(-1, QStringLiteral("Cannot create the application folder %1: %2")
                            .arg(appFolder, systemErrorText(errno)));
    QDir().mkpath(appFolder + QStringLiteral("Reports"));
    QDir().mkpath(appFolder + QStringLiteral("templates"));
    // Resources go first, then the databases; a failed copy returns before the settings key is
    // written, so default paths are recorded only after both copies succeed.
    if (auto ok = copyTree(where.resourceFolder, appFolder); !ok)
        return ok;
    const QString dataFolder = appFolder + QStringLiteral("Data/");
    if (auto ok = copyTree(where.defaultDataFolder, dataFolder); !ok)
        return ok;
    // The data's attribution also stands at the top of the folder, where people look first.
    if (!QFileInfo::exists(appFolder + QStringLiteral("NOTICE")))
        QFile::copy(dataFolder + QStringLiteral("NOTICE"), appFolder + QStringLiteral("NOTICE"));

    vellRegMgr reg(store);
    // An existing key is left untouched, so database paths the user changed are kept; these four
    // file names must match those in useDefaultDatabasePaths.
    if (!reg.keyExists()) {
        reg.AddKey();
        reg.SetValue(QStringLiteral("ZipWork"), SettingsStore::RegSz, dataFolder + QStringLiteral("vellZipMaster.db"));
        reg.SetValue(QStringLiteral("ZipPro"), SettingsStore::RegSz, dataFolder + QStringLiteral("ZipCodeRegister.db"));
        reg.SetValue(QStringLiteral("ZipDemo"), SettingsStore::RegSz, dataFolder + QStringLiteral("ZipCodeCensus.db"));
        reg.SetValue(QStringLiteral("ZipShape"), SettingsStore::RegSz,
                     dataFolder + QStringLiteral("vellZipGeography.db"));
    }
    return {};
}

void useDefaultDatabasePaths(AppState& state, const QString& appFolder)
{
    const QString dataFolder = appFolder + QStringLiteral("Data/");
    state.ZipWorkPath = dataFolder + QStringLiteral("vellZipMaster.db");
    state.ZipProPath = dataFolder + QStringLiteral("ZipCodeRegister.db");
    state.ZipDemoPath = dataFolder + QStringLiteral("ZipCodeCensus.db");
    state.ZipShapePath = dataFolder + QStringLiteral("vellZipGeography.db");
}

} // namespace vz::app
