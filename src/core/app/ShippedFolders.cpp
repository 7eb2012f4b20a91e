/*
 * Finds the folders that hold the program's shipped resources and default data, starting from the
 * running program's folder. shippedFolders() first tries the installed layout,
 * VELLZIP_SHARE_FROM_BIN under the program folder. When that layout has no resources folder, it
 * looks for a build-tree marker file in the program folder and up to three parents, whose
 * resources= and data= lines name the two folders. Every folder returned ends with a slash.
 */
#include "core/app/ShippedFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// Where share/vellzip lies seen from the installed executable's folder: GNUInstallDirs' bin and
// share unless the build was configured otherwise.
#ifndef VELLZIP_SHARE_FROM_BIN
#define VELLZIP_SHARE_FROM_BIN "../share/vellzip"
#endif

namespace vz::app {

QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString runningProgramFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object the kernel still knows the executable.
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // An unresolved link gives an empty folder, which shippedFolders() answers with the installed
    // layout.
    return self.isEmpty() ? QString() : QFileInfo(self).absolutePath();
}

ShippedFolders shippedFolders(const QString& programFolder)
{
    const QString installed = QDir::cleanPath(programFolder + QStringLiteral("/" VELLZIP_SHARE_FROM_BIN));
    const ShippedFolders installedFolders{withSlash(installed + QStringLiteral("/resources")),
                                          withSlash(installed + QStringLiteral("/data"))};
    if (programFolder.isEmpty() || QFileInfo(installedFolders.resources).isDir())
        return installedFolders;
    QDir dir(programFolder);
    // up 0 is the program folder itself; cdUp() fails at the file system root.
    for (int up = 0; up <= 3; ++up) {
        QFile marker(dir.filePath(QString::fromLatin1(kBuildTreeMarker)));
        if (marker.open(QIODevice::ReadOnly | QIODevice::Text)) {
            ShippedFolders tree;
            while (!marker.atEnd()) {
                const QString line = QString::fromUtf8(marker.readLine()).trimmed();
                // mid(10) and mid(5) drop the "resources=" and "data=" prefixes; a marker that
                // lacks either line is passed over.
                if (line.startsWith(QStringLiteral("resources=")))
                    tree.resources = withSlash(line.mid(10));
                else if (line.startsWith(QStringLiteral("data=")))
                    tree.defaultData = withSlash(line.mid(5));
            }
            if (!tree.resources.isEmpty() && !tree.defaultData.isEmpty())
                return tree;
        }
        if (!dir.cdUp())
            break;
    }
    return installedFolders;
}

} // namespace vz::app
