#pragma once

#include <QString>

namespace vz::app {

/// Where a program's shipped resources and default data are, when no environment variable names
/// them. Installed, they are share/vellzip/resources and share/vellzip/data beside the program's
/// bin/. Run from a build tree, the tree's marker file (kBuildTreeMarker, in the build folder,
/// found in the program's folder or up to three folders above it) names them; the marker is
/// never installed. Neither found: the installed places, so that what is missing is named where
/// it belongs.
struct ShippedFolders
{
    QString resources;   ///< ends in "/"
    QString defaultData; ///< ends in "/"
};

/// The shipped folders of a program whose executable is in programFolder.
ShippedFolders shippedFolders(const QString& programFolder);

/// The build tree's marker: lines "resources=" and "data=" with absolute folders.
inline constexpr const char* kBuildTreeMarker = "vellzip-build-tree";

/// path with a trailing "/", as the folders here are kept.
QString withSlash(QString path);

/// The folder of the running executable ("" when it cannot be told).
QString runningProgramFolder();

} // namespace vz::app
