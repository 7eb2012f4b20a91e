#pragma once

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <vector>

/// Small hand-made ZCTA shapefiles for the boundary import's tests: test data, not real outlines.
namespace zctafixture {

/// One record: its ZIP code and its rings, each a list of (longitude, latitude) points as stored
/// (closed: the last point repeats the first).
struct Record
{
    QString zip;
    QList<QList<QPointF>> rings;
};

/// Two ZCTAs and a third with a hole and a second part: 89501 one ring, 96813 two parts
/// (islands), 10001 an outer ring with a hole.
std::vector<Record> sample();

/// n square ZCTAs "00001" ... on a grid, for a larger file.
std::vector<Record> grid(int n);

/// Writes base + ".shp/.shx/.dbf" (shapeType 5: polygons) with the ZIP code in field (width 5);
/// prj (when not empty) as base + ".prj". False when shapelib refuses.
bool write(const QString& base, const std::vector<Record>& records, const char* field = "ZCTA5CE20",
           int shapeType = 5, const QByteArray& prj = {});

/// Zips the given files into zipPath, each under memberPrefix + its file name, with libzip.
bool zip(const QString& zipPath, const QStringList& files, const QString& memberPrefix = {});

/// The WKT of the Census Bureau's TIGER/Line files (NAD83 longitude/latitude).
QByteArray nad83Prj();

} // namespace zctafixture
