#pragma once

#include "core/common/Error.h"

#include <QByteArray>
#include <QString>

#include <shapefil.h>

#include <memory>

namespace vz::zcta {

/// One shapefile opened for reading through shapelib: the .shp with its .shx, the .dbf and, when
/// present, the .prj text. It is either a plain file ("dir/name.shp", the others beside it) or the
/// .zip it is published in, which is read in place: the members are decompressed as shapelib asks
/// for them, nothing is unpacked to disk. A zip holding several .shp files gives the first whose
/// name contains "zcta" (any case), else the first.
///
/// The handles belong to the set and are closed with it. Use it on the thread that opened it.
class ShapeFileSet
{
public:
    /// Opens path (".shp", any other name of the set, or a ".zip"). Fails with a description that
    /// names what is missing or unreadable.
    static Result<std::unique_ptr<ShapeFileSet>> open(const QString& path);

    ~ShapeFileSet();
    ShapeFileSet(const ShapeFileSet&) = delete;
    ShapeFileSet& operator=(const ShapeFileSet&) = delete;

    SHPHandle shp() const { return m_shp; }
    DBFHandle dbf() const { return m_dbf; }
    /// The .prj file's text; empty when the set has none.
    QByteArray projection() const { return m_prj; }
    /// The last message shapelib reported on this thread (a short read, a bad record), or empty.
    static QString lastLibraryError();
    static void clearLibraryError();

    struct Archive;

private:
    ShapeFileSet() = default;

    std::unique_ptr<Archive> m_archive;
    SHPHandle m_shp = nullptr;
    DBFHandle m_dbf = nullptr;
    QByteArray m_prj;
};

} // namespace vz::zcta
