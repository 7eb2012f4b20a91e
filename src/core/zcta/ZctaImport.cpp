/*
 * Loads ZIP code area boundaries from a shapefile into the ShapeQry table of the geography
 * database. run checks the file first (shape type, projection, ZCTA field, record count) before
 * touching the database, then within one immediate transaction creates the table when missing,
 * drops its index, deletes every row and inserts one row per ring point through the single
 * prepared statement Writer holds. Area numbers per ZIP code live in a hash, so rings of one code
 * spread over several records keep counting. The index is rebuilt and the transaction committed
 * only after the last record; any earlier return leaves it uncommitted. The other run overload
 * reads the states from the master's ZipPro first, on a connection of its own.
 */
#include "core/zcta/ZctaImport.h"

#include "core/zcta/ShapeFileSet.h"
#include "core/data/Database.h"
#include "core/data/DatabaseSource.h"
#include "core/data/RecordSet.h"
#include "core/data/Statement.h"
#include "core/data/Transaction.h"

#include <QStringList>

#include <sqlite3.h>

#include <vector>

namespace vz::zcta {
namespace {

// The same error number ShapeFileSet uses for a file it cannot read.
constexpr int kFormatError = 31;

// The table's form is fixed by its readers; an older geography file may lack it.
const QString kCreateTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS ShapeQry (ZipCode VARCHAR(5) COLLATE NOCASE, State VARCHAR(2), Area INTEGER, "
    "Seq INTEGER, Latitude DOUBLE, Longitude DOUBLE)");
const QString kDropIndex = QStringLiteral("DROP INDEX IF EXISTS ShapeQry_ZipCode_Area_Seq");
const QString kCreateIndex =
    QStringLiteral("CREATE INDEX ShapeQry_ZipCode_Area_Seq ON ShapeQry (ZipCode, Area, Seq)");
// The six placeholders are bound by Writer::row in this column order.
const char kInsert[] = "INSERT INTO ShapeQry (ZipCode, State, Area, Seq, Latitude, Longitude) VALUES (?, ?, ?, ?, ?, ?)";

bool isPolygonType(int type)
{
    // The Z and M forms carry the same X/Y rings, read the same way.
    return type == SHPT_POLYGON || type == SHPT_POLYGONZ || type == SHPT_POLYGONM;
}

QString shapeTypeName(int type)
{
    switch (type) {
    case SHPT_POINT: case SHPT_POINTZ: case SHPT_POINTM: return QStringLiteral("points");
    case SHPT_ARC: case SHPT_ARCZ: case SHPT_ARCM: return QStringLiteral("lines");
    case SHPT_MULTIPOINT: case SHPT_MULTIPOINTZ: case SHPT_MULTIPOINTM: return QStringLiteral("multipoints");
    case SHPT_MULTIPATCH: return QStringLiteral("multipatches");
    // The default also covers the null shape type 0.
    default: return QStringLiteral("shapes of type ") + QString::number(type);
    }
}

/// Refuses a projection other than geographic longitude/latitude. The .prj is WKT: a
/// geographic system starts GEOGCS (WKT 1) or GEOGCRS/GEODCRS (WKT 2), a projected one PROJCS/PROJCRS.
Status checkProjection(const QByteArray& prj, const double minBound[4], const double maxBound[4], int entities)
{
    const QByteArray wkt = prj.trimmed().toUpper();
    // An empty .prj passes this text test and is judged by the bounds alone.
    if (!wkt.isEmpty() && !wkt.startsWith("GEOGCS") && !wkt.startsWith("GEOGCRS") && !wkt.startsWith("GEODCRS")) {
        // The name is the text before the first comma, at most 80 characters: from "PROJCS[\"NAD83
        // / UTM zone 15N\",GEOGCS..." it quotes PROJCS["NAD83 / UTM zone 15N".
        const QByteArray name = prj.trimmed().left(prj.trimmed().indexOf(',')).left(80);
        return fail(kFormatError, QStringLiteral("The coordinates are projected (") + QString::fromLatin1(name) +
                                      QStringLiteral("); only geographic longitude and latitude (such as the "
                                                     "Census Bureau's NAD83) can be imported."));
    }
    // Index 0 of the bounds is X (longitude), 1 is Y (latitude). An empty file's bounds are not
    // checked.
    if (entities > 0 && (minBound[0] < -180.0 || maxBound[0] > 180.0 || minBound[1] < -90.0 || maxBound[1] > 90.0))
        return fail(kFormatError, QStringLiteral("The coordinates are not longitude and latitude (they reach %1, %2); "
                                                 "a projected file cannot be imported.")
                                      .arg(maxBound[0] > 180.0 || minBound[0] < -180.0 ? maxBound[0] : minBound[0])
                                      .arg(maxBound[1] > 90.0 || minBound[1] < -90.0 ? maxBound[1] : minBound[1]));
    return {};
}

bool isFiveDigits(const QString& text)
{
    // Exactly five ASCII digits: "1234" and "12a45" fail, "02134" passes with its leading zero
    // kept as text.
    if (text.size() != 5)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Frees the object on every way out of the record loop, the error returns included.
struct ShapeObject
{
    SHPObject* object = nullptr;
    explicit ShapeObject(SHPObject* o) : object(o) {}
    ~ShapeObject()
    {
        if (object)
            SHPDestroyObject(object);
    }
    ShapeObject(const ShapeObject&) = delete;
    ShapeObject& operator=(const ShapeObject&) = delete;
};

class Writer
{
public:
    explicit Writer(sqlite3* db) : m_db(db) {}

    Status prepare()
    {
        sqlite3_stmt* statement = nullptr;
        // Prepared once; the same statement serves every row of the import.
        if (sqlite3_prepare_v2(m_db, kInsert, -1, &statement, nullptr) != SQLITE_OK)
            return std::unexpected(data::sqliteError(m_db));
        m_insert = data::Statement(statement);
        return {};
    }

    Status row(const QByteArray& zip, const QByteArray& state, int area, int seq, double lat, double lon)
    {
        sqlite3_stmt* s = m_insert.get();
        // SQLITE_STATIC is enough because the bytes outlive the step: the caller holds zip and
        // state for the whole call, and the reset drops the statement's use of them.
        sqlite3_bind_text(s, 1, zip.constData(), int(zip.size()), SQLITE_STATIC);
        // An empty state (a code missing from ZipPro) is stored as NULL.
        if (state.isEmpty())
            sqlite3_bind_null(s, 2);
        else
            sqlite3_bind_text(s, 2, state.constData(), int(state.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 3, area);
        sqlite3_bind_int(s, 4, seq);
        sqlite3_bind_double(s, 5, lat);
        sqlite3_bind_double(s, 6, lon);
        const int rc = sqlite3_step(s);
        // Reset comes before the check so the statement can be stepped again on the next row.
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            return std::unexpected(data::sqliteError(m_db));
        // Counts only inserted rows; it gives result.rows and the empty-file check in run.
        ++m_rows;
        return {};
    }

    qint64 rows() const { return m_rows; }

private:
    sqlite3* m_db;
    data::Statement m_insert;
    qint64 m_rows = 0;
};

/// Writes the rings of one shape; areas counts the ZIP code's areas so far.
Status writeShape(Writer& writer, const SHPObject& shape, const QByteArray& zip, const QByteArray& state, int& areas)
{
    for (int part = 0; part < shape.nParts; ++part) {
        const int start = shape.panPartStart[part];
        // With nParts 2, panPartStart {0, 5} and nVertices 9, part 0 is 0..5 and part 1 is 5..9. A
        // part with an impossible range is skipped.
        int end = part + 1 < shape.nParts ? shape.panPartStart[part + 1] : shape.nVertices;
        if (start < 0 || end > shape.nVertices || start >= end)
            continue;
        // Rings are stored closed; the closing repeat of the first point is left out.
        if (end - start > 1 && shape.padfX[end - 1] == shape.padfX[start] && shape.padfY[end - 1] == shape.padfY[start])
            --end;
        // Counted after the closing point is removed: a triangle stored as four points keeps three
        // and is written; two points are skipped without using an area number.
        if (end - start < 3)
            continue;
        // Raised before writing, so the first ring of a ZIP code is Area 1; areas is a hash slot,
        // so numbering carries on across records of the same code.
        ++areas;
        for (int i = start; i < end; ++i) {
            // Y goes to Latitude and X to Longitude; Seq runs from 1 within the ring.
            if (auto ok = writer.row(zip, state, areas, i - start + 1, shape.padfY[i], shape.padfX[i]); !ok)
                return ok;
        }
    }
    return {};
}

} // namespace

Result<ZctaImportResult> ZctaImport::run(const QString& file, data::Database& geography,
                                         const QHash<QString, QString>& states, const JobControl& control)
{
    auto opened = ShapeFileSet::open(file);
    if (!opened)
        return std::unexpected(opened.error());
    const ShapeFileSet& set = **opened;

    int entities = 0;
    int type = 0;
    double minBound[4] = {};
    double maxBound[4] = {};
    // Shape count, type and bounds come from the .shp header, before any record is read.
    SHPGetInfo(set.shp(), &entities, &type, minBound, maxBound);
    if (!isPolygonType(type))
        return fail(kFormatError, QStringLiteral("The shapefile holds ") + shapeTypeName(type) +
                                      QStringLiteral(", not the polygons of ZIP code areas."));
    if (auto ok = checkProjection(set.projection(), minBound, maxBound, entities); !ok)
        return std::unexpected(ok.error());
    // The 2020 field name is preferred; a 2010 file falls back to ZCTA5CE10.
    int field = DBFGetFieldIndex(set.dbf(), "ZCTA5CE20");
    if (field < 0)
        field = DBFGetFieldIndex(set.dbf(), "ZCTA5CE10");
    if (field < 0)
        return fail(kFormatError, QStringLiteral("The attribute table has no ZCTA field (ZCTA5CE20 or ZCTA5CE10); "
                                                 "this is not a ZIP Code Tabulation Area file."));
    if (DBFGetRecordCount(set.dbf()) != entities)
        return fail(kFormatError, QStringLiteral("The attribute table has %1 records for %2 shapes.")
                                      .arg(DBFGetRecordCount(set.dbf()))
                                      .arg(entities));

    geography.setBusyTimeout(5000);
    // Immediate takes the write lock at once, waiting up to the 5000 ms busy timeout above, so no
    // other writer slips in between the delete and the inserts.
    auto transaction = data::Transaction::begin(geography, data::Transaction::Kind::Immediate);
    if (!transaction)
        return std::unexpected(transaction.error());
    // The index is built once after the load: far faster than keeping it up to date row by row.
    for (const QString& sql : {kCreateTable, kDropIndex, QStringLiteral("DELETE FROM ShapeQry")}) {
        if (auto ok = geography.exec(sql); !ok)
            return std::unexpected(ok.error());
    }
    Writer writer(geography.handle());
    if (auto ok = writer.prepare(); !ok)
        return std::unexpected(ok.error());

    QHash<QByteArray, int> areas;
    // Cleared so a message shown after a failed read comes from this import.
    ShapeFileSet::clearLibraryError();
    const QString progressText = QStringLiteral("Importing ZIP area boundaries... ");
    for (int i = 0; i < entities; ++i) {
        // Reports at records 0, 100, 200 and so on, passing i of entities for the bar.
        if (i % 100 == 0)
            control.progress(progressText + QString::number(i) + QStringLiteral(" of ") + QString::number(entities),
                             i, entities);
        if (control.cancelled()) {
            control.progress(QString());
            return std::unexpected(jobCancelledError());
        }
        // The attribute is trimmed, so padding around "02134" does not fail the five-digit test.
        const QString code = QString::fromLatin1(DBFReadStringAttribute(set.dbf(), i, field)).trimmed();
        if (!isFiveDigits(code)) {
            control.progress(QString());
            return fail(kFormatError, QStringLiteral("Record %1 has the ZIP code \"%2\", not five digits.")
                                          .arg(i + 1)
                                          .arg(code));
        }
        ShapeObject shape(SHPReadObject(set.shp(), i));
        if (!shape.object) {
            control.progress(QString());
            QString why = QStringLiteral("Shape %1 of %2 cannot be read; the file is truncated or damaged.")
                              .arg(i + 1)
                              .arg(entities);
            if (!ShapeFileSet::lastLibraryError().isEmpty())
                why += QStringLiteral(" (") + ShapeFileSet::lastLibraryError() + QLatin1Char(')');
            return fail(kFormatError, why);
        }
        // A null shape writes nothing and leaves no entry in areas.
        if (shape.object->nSHPType == SHPT_NULL)
            continue;
        const QByteArray zip = code.toLatin1();
        // operator[] inserts 0 on a code's first shape; writeShape raises it through this
        // reference.
        int& count = areas[zip];
        // A code ZipPro lacks yields an empty value, so its rows get a NULL State.
        if (auto ok = writeShape(writer, *shape.object, zip, states.value(code).toUtf8(), count); !ok) {
            control.progress(QString());
            return std::unexpected(ok.error());
        }
    }
    // An empty file would wipe the boundaries for nothing: refused like any other bad file.
    if (writer.rows() == 0) {
        control.progress(QString());
        return fail(kFormatError, QStringLiteral("The shapefile holds no ZIP code area."));
    }
    // Shows n of n while the index is built, which can take a while on a full national file.
    control.progress(QStringLiteral("Indexing ZIP area boundaries..."), entities, entities);
    if (auto ok = geography.exec(kCreateIndex); !ok) {
        control.progress(QString());
        return std::unexpected(ok.error());
    }
    // A cancel during the index build is still honoured: the transaction is not committed.
    if (control.cancelled()) {
        control.progress(QString());
        return std::unexpected(jobCancelledError());
    }
    Status committed = transaction->commit();
    // Progress is cleared whether the commit succeeds or fails.
    control.progress(QString());
    if (!committed)
        return std::unexpected(committed.error());

    ZctaImportResult result;
    result.rows = writer.rows();
    for (auto it = areas.cbegin(); it != areas.cend(); ++it)
        if (it.value() > 0)
            ++result.zipCodes;
    return result;
}

Result<QHash<QString, QString>> ZctaImport::zipStates(data::Database& master)
{
    auto rows = master.query(QStringLiteral("SELECT ZipCode, State FROM ZipPro"));
    if (!rows)
        return std::unexpected(rows.error());
    QHash<QString, QString> states;
    for (const auto& row : rows->rows()) {
        const QString zip = row.at(0).toString();
        const QVariant& state = row.at(1);
        // NULL states are skipped, so a later row with a state still fills the code; otherwise the
        // first state seen wins.
        if (!state.isNull() && !states.contains(zip))
            states.insert(zip, state.toString());
    }
    return states;
}

Result<ZctaImportResult> ZctaImport::run(const QString& file, const data::DatabaseSource& geography,
                                         const data::DatabaseSource& master, const JobControl& control)
{
    QHash<QString, QString> states;
    {
        // The master connection is scoped to this block and released before the geography database
        // is opened.
        auto db = master.open();
        if (!db)
            return std::unexpected(db.error());
        auto read = zipStates(**db);
        if (!read)
            return std::unexpected(read.error());
        states = std::move(*read);
    }
    auto db = geography.open();
    if (!db)
        return std::unexpected(db.error());
    return run(file, **db, states, control);
}

QString ZctaImport::failureText(const QString& file, const Error& error)
{
    QString text = QStringLiteral("Cannot import ZIP area boundaries from ") + file + QStringLiteral("\r\n");
    // Negative numbers are database errors and get the "Database Error" prefix; others show the
    // description alone.
    if (error.number < 0)
        text += QStringLiteral("Database Error ") + QString::number(error.number) + QLatin1Char(' ');
    return text + error.description;
}

QString ZctaImport::successText(const ZctaImportResult& result)
{
    // The two spaces after "complete." are part of the text.
    return QStringLiteral("Import complete.  Boundaries of %1 ZIP codes imported (%2 points).")
        .arg(result.zipCodes)
        .arg(result.rows);
}

} // namespace vz::zcta
