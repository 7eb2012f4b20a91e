/*
 * Builds small polygon shapefile fixtures for the ZIP-area boundary import tests. sample() and
 * grid() produce Record lists whose rings are closed by closed(). write() turns such a list into
 * .shp, .shx and .dbf files through shapelib, and can add a .prj file, for which nad83Prj()
 * supplies WKT text. zip() then packs the written files into an archive with libzip, the form an
 * import command reads.
 */
#include "ZctaFixtures.h"

#include <QFile>
#include <QFileInfo>

#include <shapefil.h>
#include <zip.h>

namespace zctafixture {
namespace {

// The ring must not be empty, because first() is used. Four corners become five points, the last
// equal to the first.
QList<QPointF> closed(QList<QPointF> ring)
{
    ring.append(ring.first());
    return ring;
}

} // namespace

std::vector<Record> sample()
{
    return {
        {QStringLiteral("89501"), {closed({{-119.80, 39.52}, {-119.80, 39.54}, {-119.78, 39.54}, {-119.78, 39.52}})}},
        {QStringLiteral("96813"),
         {closed({{-157.86, 21.30}, {-157.84, 21.32}, {-157.82, 21.30}}),
          closed({{-157.90, 21.25}, {-157.89, 21.26}, {-157.88, 21.25}, {-157.89, 21.24}})}},
        {QStringLiteral("10001"),
         {closed({{-74.00, 40.74}, {-74.00, 40.76}, {-73.98, 40.76}, {-73.98, 40.74}}),
          closed({{-73.995, 40.745}, {-73.985, 40.745}, {-73.99, 40.755}})}},
    };
}

std::vector<Record> grid(int n)
{
    std::vector<Record> records;
    records.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        // Records are laid out in rows of 100 squares, 0.1 degree apart. For example, i = 205
        // gives x = -120 + 5 * 0.1 = -119.5 and y = 30 + 2 * 0.1 = 30.2.
        const double x = -120.0 + (i % 100) * 0.1;
        const double y = 30.0 + (i / 100) * 0.1;
        QList<QPointF> ring;
        // Twelve points a ring, about what a simplified ZCTA outline has per part.
        for (int k = 0; k < 3; ++k)
            ring.append({x + k * 0.03, y});
        // Each side adds three points 0.03 apart on a square 0.09 wide. The four sides give twelve
        // points, and closed() makes thirteen.
        for (int k = 0; k < 3; ++k)
            ring.append({x + 0.09, y + k * 0.03});
        for (int k = 0; k < 3; ++k)
            ring.append({x + 0.09 - k * 0.03, y + 0.09});
        for (int k = 0; k < 3; ++k)
            ring.append({x, y + 0.09 - k * 0.03});
        // ZIP codes are numbered from 1 and zero-padded to five digits, so i = 0 gives "00001".
        records.push_back({QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0')), {closed(ring)}});
    }
    return records;
}

bool write(const QString& base, const std::vector<Record>& records, const char* field, int shapeType,
           const QByteArray& prj)
{
    const QByteArray name = QFile::encodeName(base);
    SHPHandle shp = SHPCreate(name.constData(), shapeType);
    DBFHandle dbf = DBFCreate(name.constData());
    // The single string field is 5 characters wide with no decimals. DBFAddField returns the new
    // field's index, which is 0 for the first field.
    bool ok = shp && dbf && DBFAddField(dbf, field, FTString, 5, 0) == 0;
    for (std::size_t r = 0; ok && r < records.size(); ++r) {
        std::vector<double> xs, ys;
        std::vector<int> starts;
        for (const auto& ring : records[r].rings) {
            // starts records where each ring begins in the flat xs/ys arrays. For 96813, whose
            // closed rings hold 4 and 5 points, starts is {0, 4}.
            starts.push_back(int(xs.size()));
            for (const QPointF& p : ring) {
                xs.push_back(p.x());
                ys.push_back(p.y());
            }
        }
        // A point shape uses only the first coordinate of the record; every other shape type
        // passes all rings as parts.
        SHPObject* object = shapeType == SHPT_POINT
                                ? SHPCreateSimpleObject(shapeType, 1, xs.data(), ys.data(), nullptr)
                                : SHPCreateObject(shapeType, -1, int(starts.size()), starts.data(), nullptr,
                                                  int(xs.size()), xs.data(), ys.data(), nullptr, nullptr);
        // Passing -1 appends a new shape. Its returned index is also used as the DBF record
        // number, which keeps shapes and attribute rows aligned.
        const int index = SHPWriteObject(shp, -1, object);
        SHPDestroyObject(object);
        ok = index >= 0 && DBFWriteStringAttribute(dbf, index, 0, records[r].zip.toLatin1().constData());
    }
    // Both handles are closed even after a failure, so the files are flushed and the handles
    // freed.
    if (shp)
        SHPClose(shp);
    if (dbf)
        DBFClose(dbf);
    // The .prj file is written only when the shapefile itself succeeded.
    if (ok && !prj.isEmpty()) {
        QFile f(base + QStringLiteral(".prj"));
        ok = f.open(QIODevice::WriteOnly) && f.write(prj) == prj.size();
    }
    return ok;
}

bool zip(const QString& zipPath, const QStringList& files, const QString& memberPrefix)
{
    int code = 0;
    // ZIP_TRUNCATE makes an existing archive at zipPath start empty, instead of having members
    // added to it.
    zip_t* archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    for (const QString& file : files) {
        zip_source_t* source = zip_source_file(archive, QFile::encodeName(file).constData(), 0, -1);
        const QByteArray member = (memberPrefix + QFileInfo(file).fileName()).toUtf8();
        // A source that zip_file_add did not take must be freed here. zip_discard then drops the
        // archive without writing it.
        if (!source || zip_file_add(archive, member.constData(), source, ZIP_FL_OVERWRITE) < 0) {
            if (source)
                zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    // libzip reads the source files and writes the archive at close, so a failure there also
    // returns false.
    return zip_close(archive) == 0;
}

QByteArray nad83Prj()
{
    return QByteArrayLiteral("GEOGCS[\"GCS_North_American_1983\",DATUM[\"D_North_American_1983\",SPHEROID[\"GRS_1980\","
                             "6378137.0,298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]");
}

} // namespace zctafixture
