// vellzip-cli: the desktop program's look-ups, searches and exports from a shell, over the same core.

#include "CliOutput.h"

#include "core/app/AppFolder.h"
#include "core/app/AppState.h"
#include "core/app/Settings.h"
#include "core/app/SettingsStore.h"
#include "core/app/vellRegMgr.h"
#include "core/common/Cp1252.h"
#include "core/common/Formats.h"
#include "core/common/Job.h"
#include "core/common/MessageSink.h"
#include "core/data/ColumnCatalog.h"
#include "core/data/Compaction.h"
#include "core/data/Connections.h"
#include "core/data/DatabaseImport.h"
#include "core/data/DatabaseSource.h"
#include "core/data/Database.h"
#include "core/data/FinderQuery.h"
#include "core/data/RecordSet.h"
#include "core/data/ZipLookup.h"
#include "core/export/ExportOptions.h"
#include "core/export/TableExport.h"
#include "core/geo/Geodesy.h"
#include "core/geo/RadiusExport.h"
#include "core/geo/RadiusSearch.h"
#include "core/reports/ReportGenerator.h"
#include "core/zcta/ZctaImport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>

using namespace vz;
using namespace vz::cli;

namespace {

// The account the desktop program logs in to its secured databases with.
const QString kDbUser = QStringLiteral("zevaZiri");
const QString kDbPassword = QStringLiteral("R#p2Lx9@Qw");

// main accepts only these names as the command; its dispatch falls through to cmdCompact, so each
// other name listed here needs its own branch there.
const QStringList kCommands = {QStringLiteral("lookup"), QStringLiteral("find"),   QStringLiteral("distance"),
                               QStringLiteral("radius"), QStringLiteral("report"), QStringLiteral("export"),
                               QStringLiteral("import"), QStringLiteral("compact"), QStringLiteral("import-zcta")};

/// One line on standard error, prefixed with the program name; line breaks of core messages fold.
void complain(const QString& message)
{
    QString line = message;
    // CR LF is folded first so it becomes one blank, not two; the trim afterwards removes blanks
    // left by leading or trailing line breaks.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    std::fprintf(stderr, "vellzip-cli: %s\n", line.trimmed().toLocal8Bit().constData());
}

// Prints and returns the exit code in one step, so callers can write return fileError(...).
int fileError(const QString& message)
{
    complain(message);
    return ExitFileError;
}

int usageError(const QString& message)
{
    // Every usage error ends with the pointer to --help and exit code 2.
    complain(message + QStringLiteral(" (see vellzip-cli --help)"));
    return ExitUsage;
}

/// Messages core code would show in a box: printed to standard error; questions go on (OK).
class StderrSink final : public MessageSink
{
public:
    // Caption and buttons are ignored; answering Ok means any question is taken as confirmed, so
    // core code goes on without a user.
    int messageBox(const QString& text, const QString&, int) override
    {
        complain(text);
        return msganswer::Ok;
    }
};

/// 1 to maxLength ASCII digits.
bool isDigits(const QString& text, qsizetype maxLength)
{
    if (text.isEmpty() || text.size() > maxLength)
        return false;
    // Only ASCII 0 to 9 count, so other Unicode digits are rejected; with maxLength 5, 021 passes
    // and 123456 fails.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isZipCode(const QString& text)
{
    // Exactly five digits: 02134 passes, while 2134 and 021345 fail.
    return text.size() == 5 && isDigits(text, 5);
}

// Global options filled once in main and passed to each command; an empty dataFolder leaves the
// database paths to the settings store, and an empty output means standard output.
struct Options
{
    QString dataFolder;
    Format format = Format::Text;
    QString output;
};

/// The master database's file, found as the desktop program finds it (the settings store's
/// paths), or the default databases' in --data DIR.
Result<QString> masterPath(const Options& options)
{
    // With --data neither the settings store nor the password check is consulted.
    if (!options.dataFolder.isEmpty())
        return QDir(options.dataFolder).absoluteFilePath(QStringLiteral("vellZipMaster.db"));
    const auto where = app::Locations::fromEnvironment(QProcessEnvironment::systemEnvironment());
    app::SettingsStore store(where.settingsPath);
    app::AppState state;
    // Settings are loaded before the password check. An unset VELLZIP_PASSWORD reads as an empty
    // string and so fails the check whenever a password is set.
    app::LoadSettings(state, store, where.appFolder);
    // The desktop program asks for its password at start; here it comes from the environment.
    if (state.passwordSet() &&
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("VELLZIP_PASSWORD")) != state.AppPassword)
        return fail(-1, QStringLiteral("a password is set for vellZip Manager: give it in VELLZIP_PASSWORD"));
    // Database paths are read only after the password check has passed.
    data::LoadDatabasePaths(state, store);
    // Before the desktop program's first start the store names no databases yet.
    if (fmt::trimBlanks(state.ZipWorkPath).isEmpty())
        return QDir(where.defaultDataFolder).absoluteFilePath(QStringLiteral("vellZipMaster.db"));
    // A path from the store is returned as stored, not made absolute.
    return state.ZipWorkPath;
}

Result<data::DatabaseSource> masterSource(const Options& options)
{
    // Errors from masterPath, such as the password refusal, pass through unchanged.
    auto path = masterPath(options);
    if (!path)
        return std::unexpected(path.error());
    // The path is paired with the master workgroup and the account the program logs in with.
    return data::DatabaseSource{*path, data::kMasterWorkgroup, kDbUser, kDbPassword};
}

Result<data::DatabasePtr> openMaster(const Options& options)
{
    auto source = masterSource(options);
    if (!source)
        return std::unexpected(source.error());
    auto db = source->open();
    if (!db)
        return fail(db.error().number, QStringLiteral("cannot open the master database %1: %2")
                                           .arg(source->path, db.error().description));
    return db;
}

int databaseFailure(const Error& e)
{
    // Every database error maps to exit code 3, with its number and description on one line.
    complain(QStringLiteral("database error %1: %2").arg(e.number).arg(e.description));
    return ExitFileError;
}

/// Ends a table: quietly on a broken pipe, with one line and exit 3 on any other write error.
int finishTable(Table& table, Sink& sink, int okCode)
{
    if (table.finish())
        return okCode;
    // A broken pipe returns okCode, so a lookup with one unknown ZIP piped into head still exits
    // with 1, not 3.
    if (sink.brokenPipe())
        return okCode;
    complain(sink.error());
    return ExitFileError;
}

// For a Sink that failed outside a Table (open, or the report's write and commit): a broken pipe
// counts as success.
int outputFailure(Sink& sink)
{
    if (sink.brokenPipe())
        return ExitOk;
    complain(sink.error());
    return ExitFileError;
}

// ---- lookup ------------------------------------------------------------------------------------

int cmdLookup(const Options& options, const QStringList& zips)
{
    if (zips.isEmpty())
        return usageError(QStringLiteral("lookup needs at least one ZIP code"));
    // All ZIPs are checked before the database opens, so a malformed one exits with 2 without
    // touching any file.
    for (const QString& zip : zips)
        if (!isZipCode(zip))
            return usageError(QStringLiteral("not a ZIP code: %1").arg(zip));
    auto db = openMaster(options);
    if (!db)
        return fileError(db.error().description);
    // A missing ZIP turns the code to 1 but does not stop the loop; lookup A B with B unknown
    // prints A's row and exits with 1.
    int code = ExitOk;
    QList<QStringList> rows;
    for (const QString& zip : zips) {
        data::ZipLocation location;
        auto found = data::GetZipLocation(**db, zip, location);
        if (!found)
            return databaseFailure(found.error());
        if (!*found) {
            complain(QStringLiteral("There is no information on file for this Zip Code: %1").arg(zip));
            code = ExitNotFound;
            continue;
        }
        // County and time zone as the report engine reads and shows them.
        auto rs = (*db)->query(reports::buildReportQuery({}) + QStringLiteral(" Where ZipPro.ZipCode = ") +
                               data::SqlQuote(zip));
        // A failing query stops the whole command with 3, even after earlier ZIPs were found.
        if (!rs)
            return databaseFailure(rs.error());
        QString county;
        QString timeZone;
        // With no report row, county and time zone stay empty while the rest of the row is still
        // filled.
        if (rs->RecordCount() > 0) {
            rs->MoveFirst();
            county = data::FieldText(rs->value(QStringLiteral("County")));
            timeZone = reports::fieldDisplayText(QStringLiteral("TIMEZONE"), rs->value(QStringLiteral("TimeZone")));
            // A display text of &nbsp is cleared, so the text, CSV and JSON output hold an empty
            // field instead of HTML.
            if (timeZone == u"&nbsp")
                timeZone.clear();
        }
        // Coordinates of exactly 0,0 are taken as not on file and shown as empty fields rather
        // than 0.
        const bool hasCoordinates = location.Latitude != 0.0 || location.Longitude != 0.0;
        rows.append({location.ZipCode, location.MajorCity, location.State, county,
                     hasCoordinates ? fmt::general(location.Latitude) : QString(),
                     hasCoordinates ? fmt::general(location.Longitude) : QString(), timeZone});
    }
    // Nothing found: no output at all, as for the other commands.
    if (rows.isEmpty())
        return code;
    // The Sink opens only after every query, so a database failure midway creates no output file.
    Sink sink(options.output);
    if (!sink.open())
        return outputFailure(sink);
    Table table(sink, options.format,
                {QStringLiteral("ZipCode"), QStringLiteral("City"), QStringLiteral("State"), QStringLiteral("County"),
                 QStringLiteral("Latitude"), QStringLiteral("Longitude"), QStringLiteral("TimeZone")});
    for (const QStringList& row : std::as_const(rows))
        if (!table.add(row))
            break;
    return finishTable(table, sink, code);
}

// ---- find --------------------------------------------------------------------------------------

int cmdFind(const Options& options, const QCommandLineParser& parser, const QStringList& rest)
{
    if (!rest.isEmpty())
        return usageError(QStringLiteral("find takes no arguments besides --prefix, --city or --county"));
    // Counting the set options enforces exactly one kind of search; none or two of them exit with
    // 2.
    const int given = int(parser.isSet(QStringLiteral("prefix"))) + int(parser.isSet(QStringLiteral("city"))) +
                      int(parser.isSet(QStringLiteral("county")));
    if (given != 1)
        return usageError(QStringLiteral("find needs exactly one of --prefix, --city and --county"));
    const QString prefix = parser.value(QStringLiteral("prefix"));
    const QString city = parser.value(QStringLiteral("city"));
    const QString county = parser.value(QStringLiteral("county"));
    // A prefix is 1 to 5 ASCII digits, for example 021.
    if (parser.isSet(QStringLiteral("prefix")) &&
        !isDigits(prefix, 5))
        return usageError(QStringLiteral("not a ZIP code prefix: %1").arg(prefix));
    // A name made only of blanks is rejected before any database access.
    if ((parser.isSet(QStringLiteral("city")) && fmt::trimBlanks(city).isEmpty()) ||
        (parser.isSet(QStringLiteral("county")) && fmt::trimBlanks(county).isEmpty()))
        return usageError(QStringLiteral("find needs a name to search for"));
    auto db = openMaster(options);
    if (!db)
        return fileError(db.error().description);
    // The two options not given reach buildFinderQuery as empty strings, since parser.value
    // returns an empty string for an unset option.
    const data::FinderQuery q = data::buildFinderQuery(prefix, city, county);
    auto rs = (*db)->query(q.sql());
    if (!rs)
        return databaseFailure(rs.error());
    // No match prints nothing to standard output and exits with 1; q.findText names what was
    // searched.
    if (rs->RecordCount() == 0) {
        complain(QStringLiteral("no ZIP code found for %1").arg(q.findText));
        return ExitNotFound;
    }
    Sink sink(options.output);
    if (!sink.open())
        return outputFailure(sink);
    QStringList headers;
    // The headers are the result's own field names, so the columns follow whatever the finder
    // query selects.
    for (int c = 0; c < rs->fieldCount(); ++c)
        headers << rs->field(c).name;
    Table table(sink, options.format, headers);
    for (int r = 0; r < rs->RecordCount(); ++r) {
        QStringList row;
        for (int c = 0; c < rs->fieldCount(); ++c)
            row << data::FieldText(rs->value(r, c));
        if (!table.add(row))
            break;
    }
    return finishTable(table, sink, ExitOk);
}

// ---- distance ----------------------------------------------------------------------------------

int cmdDistance(const Options& options, const QStringList& args)
{
    // Both arguments are checked as ZIPs before the database opens.
    if (args.size() != 2)
        return usageError(QStringLiteral("distance needs two ZIP codes"));
    for (const QString& zip : args)
        if (!isZipCode(zip))
            return usageError(QStringLiteral("not a ZIP code: %1").arg(zip));
    auto db = openMaster(options);
    if (!db)
        return fileError(db.error().description);
    data::ZipLocation from;
    data::ZipLocation to;
    // The first ZIP that is missing or has 0,0 coordinates ends the command with 1, before any
    // output is opened.
    for (auto* location : {&from, &to}) {
        const QString& zip = location == &from ? args.at(0) : args.at(1);
        auto found = data::GetZipLocation(**db, zip, *location);
        if (!found)
            return databaseFailure(found.error());
        if (!*found) {
            complain(QStringLiteral("There is no information on file for this Zip Code: %1").arg(zip));
            return ExitNotFound;
        }
        if (location->Latitude == 0.0 && location->Longitude == 0.0) {
            complain(QStringLiteral("No coordinates on file for zip code ") + zip);
            return ExitNotFound;
        }
    }
    // As the calculator shows them: its miles text, and for two places apart the bearing and point.
    const double miles = geo::calcDistance(from.Latitude, from.Longitude, to.Latitude, to.Longitude);
    // Identical points have no bearing, so 0° and an empty compass point are shown and calcBearing
    // is not called.
    QString bearingText = QStringLiteral("0\u00B0");
    QString point;
    if (from.Latitude != to.Latitude || from.Longitude != to.Longitude) {
        const double bearing = geo::calcBearing(from.Latitude, from.Longitude, to.Latitude, to.Longitude);
        point = geo::compassPoint(bearing);
        bearingText = geo::formatBearing(bearing, point);
    }
    Sink sink(options.output);
    if (!sink.open())
        return outputFailure(sink);
    Table table(sink, options.format,
                {QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("Distance"), QStringLiteral("Bearing"),
                 QStringLiteral("Compass")});
    // The add result needs no check here: a failed write leaves the Table's state false, and
    // finishTable reports it.
    table.add({from.ZipCode, to.ZipCode, geo::formatMiles(miles), bearingText, point});
    return finishTable(table, sink, ExitOk);
}

// ---- radius ------------------------------------------------------------------------------------

int cmdRadius(const Options& options, const QCommandLineParser& parser, const QStringList& args)
{
    if (args.size() != 2)
        return usageError(QStringLiteral("radius needs a ZIP code and a number of miles"));
    const QString& zip = args.at(0);
    if (!isZipCode(zip))
        return usageError(QStringLiteral("not a ZIP code: %1").arg(zip));
    bool numeric = false;
    // The whole argument must parse as a number, and isfinite also rules out infinite or NaN
    // values; 10.5 passes, while -1 and 10mi fail.
    const double miles = args.at(1).toDouble(&numeric);
    if (!numeric || !std::isfinite(miles) || miles < 0)
        return usageError(QStringLiteral("not a number of miles: %1").arg(args.at(1)));
    const QString exportFormat = parser.value(QStringLiteral("format"));
    // --format has three preconditions, each exiting with 2: csv or fixed, an -o file, and neither
    // --csv nor --json.
    if (parser.isSet(QStringLiteral("format")) && exportFormat != u"csv" && exportFormat != u"fixed")
        return usageError(QStringLiteral("--format takes csv or fixed"));
    if (parser.isSet(QStringLiteral("format")) && options.output.isEmpty())
        return usageError(QStringLiteral("--format needs -o FILE"));
    if (parser.isSet(QStringLiteral("format")) && options.format != Format::Text)
        return usageError(QStringLiteral("--format writes the export's own form; leave out --csv and --json"));

    auto db = openMaster(options);
    if (!db)
        return fileError(db.error().description);
    QStringList entries;
    // One search per process: the box query beats building the in-memory index first.
    auto n = geo::RadiusSearchByQuery(**db, zip, miles, entries);
    if (!n)
        return databaseFailure(n.error());
    // Zero hits are explained afterwards by a plain lookup of the ZIP, which picks one of three
    // messages; every branch exits with 1.
    if (*n == 0) {
        data::ZipLocation location;
        auto found = data::GetZipLocation(**db, zip, location);
        if (!found)
            return databaseFailure(found.error());
        if (!*found)
            complain(QStringLiteral("There is no information on file for this Zip Code: %1").arg(zip));
        else if (location.Latitude == 0.0 && location.Longitude == 0.0)
            complain(QStringLiteral("No coordinates on file for zip code ") + zip);
        else // a radius too small for the search box to hold even the reference
            complain(QStringLiteral("No records found within %1 miles of %2").arg(args.at(1), zip));
        return ExitNotFound;
    }
    // Entries are sorted before either output form uses them.
    geo::sortEntries(entries);

    if (parser.isSet(QStringLiteral("format"))) {
        // The radius export's own file forms, chosen by the file name's ending; another ending
        // is written under a sibling name that has the wanted one and then put in place.
        data::ZipLocation source;
        if (auto found = data::GetZipLocation(**db, zip, source); !found)
            return databaseFailure(found.error());
        // An absolute path makes the messages and the sibling name refer to the same file whatever
        // the working directory.
        const QString target = QFileInfo(options.output).absoluteFilePath();
        // A folder or an existing read-only target is refused before any export work, with exit 3.
        if (QFileInfo(target).isDir() || (QFileInfo::exists(target) && !QFileInfo(target).isWritable())) {
            complain(QStringLiteral("cannot write %1: the file is read-only or a folder").arg(target));
            return ExitFileError;
        }
        const bool fixed = exportFormat == u"fixed";
        // renamed is set when the target's ending and --format disagree. If isFixedWidth does not
        // judge out.csv fixed width, --format fixed -o out.csv writes out.csv.part.txt and then
        // renames it to out.csv.
        const bool renamed = geo::RadiusExport::isFixedWidth(target) != fixed;
        const QString written = renamed ? target + (fixed ? QStringLiteral(".part.txt") : QStringLiteral(".part.csv"))
                                        : target;
        geo::RadiusExport exporter(**db, source, entries);
        const geo::ExportOutcome outcome = exporter.write(written, JobControl());
        if (outcome.kind == geo::ExportOutcome::FileError) {
            complain(QStringLiteral("cannot write %1: %2").arg(target, outcome.error.description));
            return ExitFileError;
        }
        if (outcome.kind == geo::ExportOutcome::DatabaseError)
            return databaseFailure(outcome.error);
        // Any outcome other than the three handled here prints No records found and exits with 1.
        if (outcome.kind != geo::ExportOutcome::Completed) {
            complain(QStringLiteral("No records found"));
            return ExitNotFound;
        }
        // On a failed rename the sibling file is removed, so no part file stays behind.
        if (renamed && std::rename(QFile::encodeName(written).constData(), QFile::encodeName(target).constData()) != 0) {
            QFile::remove(written);
            complain(QStringLiteral("cannot write %1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno))));
            return ExitFileError;
        }
        return ExitOk;
    }

    Sink sink(options.output);
    if (!sink.open())
        return outputFailure(sink);
    Table table(sink, options.format, {QStringLiteral("Miles"), QStringLiteral("ZipCode"), QStringLiteral("City")});
    for (const QString& entry : std::as_const(entries)) {
        // Each entry is one text line: the city is whatever follows the ZIP code and one separator
        // character, and the distance is trimmed of its padding blanks.
        const QString zipCode = geo::entryZipCode(entry);
        const qsizetype at = entry.indexOf(zipCode);
        const QString city = entry.mid(at + zipCode.size() + 1);
        if (!table.add({fmt::trimBlanks(geo::entryDistance(entry)), zipCode, city}))
            break;
    }
    return finishTable(table, sink, ExitOk);
}

// ---- report ------------------------------------------------------------------------------------

int cmdReport(const Options& options, const QStringList& args)
{
    if (args.size() != 2)
        return usageError(QStringLiteral("report needs a template and a ZIP code"));
    const QString& templateName = args.at(0);
    const QString& zip = args.at(1);
    if (!isZipCode(zip))
        return usageError(QStringLiteral("not a ZIP code: %1").arg(zip));
    // Text is the default format, so this refuses only an explicit --csv or --json.
    if (options.format != Format::Text)
        return usageError(QStringLiteral("report writes HTML; leave out --csv and --json"));

    // A template file named as it stands, else one of the user's or of the shipped templates.
    const auto where = app::Locations::fromEnvironment(QProcessEnvironment::systemEnvironment());
    QString templatePath;
    // Tried in order: the name as given (absolute or relative to the working directory), the
    // user's templates under appFolder, then the shipped ones under resourceFolder; the first
    // regular file wins.
    for (const QString& candidate : {templateName, where.appFolder + QStringLiteral("templates/") + templateName,
                                     where.resourceFolder + QStringLiteral("/templates/") + templateName}) {
        if (QFileInfo(candidate).isFile()) {
            templatePath = candidate;
            break;
        }
    }
    if (templatePath.isEmpty()) {
        complain(QStringLiteral("no template %1").arg(templateName));
        return ExitFileError;
    }
    // An empty text counts as unreadable, so an empty template file is refused too.
    const QString text = reports::readTemplate(templatePath);
    if (text.isEmpty()) {
        complain(QStringLiteral("cannot read the template %1").arg(templatePath));
        return ExitFileError;
    }
    auto db = openMaster(options);
    if (!db)
        return fileError(db.error().description);
    // The column catalog is built before the fill and passed to it with the open database.
    auto catalog = data::ColumnCatalog::build(**db);
    if (!catalog)
        return databaseFailure(catalog.error());

    // Messages raised while the report is filled go to standard error, and any question is
    // answered Ok.
    StderrSink messages;
    reports::ReportRequest request;
    request.zip = zip;
    request.templateName = QFileInfo(templatePath).fileName();
    request.appFolder = where.appFolder;
    const reports::ReportOutcome out = reports::fillReportText(text, request, db->get(), *catalog, messages);
    // NoRecord and DatabaseError print nothing here and return 1 and 3.
    switch (out.kind) {
    case reports::ReportOutcome::Written:
        break;
    case reports::ReportOutcome::NoRecord:
        return ExitNotFound;
    case reports::ReportOutcome::DatabaseError:
        return ExitFileError;
    default:
        complain(QStringLiteral("no report made"));
        return ExitFileError;
    }
    Sink sink(options.output);
    // The HTML is encoded as Windows-1252 bytes. The short-circuit order runs commit only after a
    // successful open and write, and outputFailure reports whichever step failed.
    if (!sink.open() || !sink.write(cp1252::encode(out.text)) || !sink.commit())
        return outputFailure(sink);
    return ExitOk;
}

// ---- export ------------------------------------------------------------------------------------

int cmdExport(const Options& options, const QStringList& args)
{
    if (args.size() != 1)
        return usageError(QStringLiteral("export needs an export options file"));
    if (options.format != Format::Text)
        return usageError(QStringLiteral("export writes the form its options file names; leave out --csv and --json"));
    auto db = openMaster(options);
    if (!db)
        return fileError(db.error().description);
    // The table names are read first because reading the options file needs them.
    const auto tables = exporting::exportTableNames(**db);
    if (!tables)
        return databaseFailure(tables.error());
    const QString& optionsFile = args.at(0);
    const auto lines = exporting::readOptionsFile(optionsFile, *tables);
    if (!lines) {
        // An unreadable file and a corrupt one get different messages; both exit with 3.
        complain(lines.error().kind == exporting::OptionsFileError::Unreadable
                     ? QStringLiteral("Unable to open Options File ") + optionsFile + QStringLiteral(": ") +
                           lines.error().error.description
                     : optionsFile + QStringLiteral(": This Option file has been corrupted and is no longer usable."));
        return ExitFileError;
    }
    // The settings as the wizard shows them after loading the file.
    exporting::ExportSettings settings;
    // The callback cannot return an exit code, so fieldsRead carries a failed field lookup out of
    // applyOptionLines; the callback prints the error and returns nullopt for that table.
    bool fieldsRead = true;
    exporting::applyOptionLines(settings, *lines, [&](const QString& table) -> std::optional<QStringList> {
        auto names = exporting::exportFieldNames(**db, table);
        if (!names) {
            complain(QStringLiteral("Error Loading Database Fields: ") + names.error().description);
            fieldsRead = false;
            return std::nullopt;
        }
        return *names;
    });
    if (!fieldsRead)
        return ExitFileError;
    if (settings.tableName.isEmpty()) {
        complain(optionsFile + QStringLiteral(" names no table"));
        return ExitFileError;
    }
    // Only the ticked fields go into the export SQL; none ticked exits with 3.
    const QStringList fields = settings.tickedFields();
    if (fields.isEmpty()) {
        complain(optionsFile + QStringLiteral(" names no field to export"));
        return ExitFileError;
    }
    exporting::ExportRequest request;
    request.sql = exporting::exportSql(settings.tableName, fields);
    // -o wins over the file name stored in the options file; a stored name made only of blanks
    // counts as none.
    request.fileName = options.output.isEmpty() ? fmt::trimBlanks(settings.exportFileName) : options.output;
    if (request.fileName.isEmpty())
        return usageError(QStringLiteral("the options file names no export file: give one with -o FILE"));
    request.fileType = settings.fileType;
    request.fieldHeadings = settings.fieldHeadings;
    const exporting::TableExportOutcome outcome = exporting::writeTableExport(**db, request, JobControl());
    switch (outcome.kind) {
    case exporting::TableExportOutcome::Completed:
        return ExitOk;
    case exporting::TableExportOutcome::NoRecords:
        complain(QStringLiteral("No records found"));
        return ExitNotFound;
    case exporting::TableExportOutcome::FileError:
        complain(QStringLiteral("Error opening file ") + request.fileName + QStringLiteral(": ") +
                 outcome.error.description);
        return ExitFileError;
    // Every other outcome is reported as a database error with exit 3.
    default:
        return databaseFailure(outcome.error);
    }
}

// ---- import and compact ------------------------------------------------------------------------

int cmdImport(const Options& options, const QStringList& args)
{
    // The kind must be exactly register or census, with one file after it; otherwise it exits with
    // 2.
    if (args.size() != 2 || (args.at(0) != u"register" && args.at(0) != u"census"))
        return usageError(QStringLiteral("import needs register or census and a database file"));
    const bool isRegister = args.at(0) == u"register";
    // The path is made absolute because it may be stored in the settings and used as the source
    // from then on.
    const QString path = QFileInfo(args.at(1)).absoluteFilePath();
    auto master = masterSource(options);
    if (!master)
        return fileError(master.error().description);
    StderrSink messages;
    // The file is validated before any setting changes; the reasons it fails were already printed
    // through messages.
    if (!data::ValidateExternalDb(isRegister ? data::kRegisterDisplayName : data::kCensusDisplayName, path, messages))
        return ExitFileError;
    // The program's own databases: the file is the source's from now on, as in the import window.
    if (options.dataFolder.isEmpty()) {
        const auto where = app::Locations::fromEnvironment(QProcessEnvironment::systemEnvironment());
        app::SettingsStore store(where.settingsPath);
        // The setting is written before importDatabase runs, so it holds the new path even when
        // the import then fails.
        app::vellRegMgr(store).SetValue(isRegister ? QStringLiteral("ZipPro") : QStringLiteral("ZipDemo"),
                                        app::SettingsStore::RegSz, path);
    }
    const Status ok = data::importDatabase(isRegister ? data::ImportSource::Register : data::ImportSource::Census,
                                           *master, path, JobControl());
    if (!ok) {
        complain(data::invalidDatabaseText(path, ok.error()));
        return ExitFileError;
    }
    return ExitOk;
}

/// The geography database's file: the settings store's, or the default one beside the master.
Result<QString> geographyPath(const Options& options)
{
    // Unlike masterPath, this asks for no program password and does not load the other settings.
    if (!options.dataFolder.isEmpty())
        return QDir(options.dataFolder).absoluteFilePath(QStringLiteral("vellZipGeography.db"));
    const auto where = app::Locations::fromEnvironment(QProcessEnvironment::systemEnvironment());
    app::SettingsStore store(where.settingsPath);
    app::AppState state;
    data::LoadDatabasePaths(state, store);
    if (fmt::trimBlanks(state.ZipShapePath).isEmpty())
        return QDir(where.defaultDataFolder).absoluteFilePath(QStringLiteral("vellZipGeography.db"));
    return state.ZipShapePath;
}

int cmdImportZcta(const Options& options, const QStringList& args)
{
    if (args.size() != 1)
        return usageError(QStringLiteral("import-zcta needs a ZCTA shapefile (.shp) or its .zip"));
    const QString file = QFileInfo(args.at(0)).absoluteFilePath();
    auto master = masterSource(options);
    if (!master)
        return fileError(master.error().description);
    auto geography = geographyPath(options);
    if (!geography)
        return fileError(geography.error().description);
    // The geography database uses its own workgroup with the same account as the master.
    const data::DatabaseSource shapes{*geography, data::kGeographyWorkgroup, kDbUser, kDbPassword};
    auto result = zcta::ZctaImport::run(file, shapes, *master, JobControl());
    if (!result) {
        complain(zcta::ZctaImport::failureText(file, result.error()));
        return ExitFileError;
    }
    // The only command that prints a summary on success, unprefixed; a failed flush turns the
    // result into 3.
    std::printf("%d ZIP codes, %lld points\n", result->zipCodes, static_cast<long long>(result->rows));
    return std::fflush(stdout) == 0 ? ExitOk : ExitFileError;
}

int cmdCompact(const Options& options, const QStringList& args)
{
    if (!args.isEmpty())
        return usageError(QStringLiteral("compact takes no arguments"));
    auto master = masterSource(options);
    if (!master)
        return fileError(master.error().description);
    const Status ok = data::compactDatabase(*master, JobControl());
    if (!ok) {
        // section keeps sections 0 to 1, the first two CR LF separated lines, which complain then
        // joins with a blank; A\r\nB\r\nC prints A B.
        complain(data::compactionFailureText(ok.error()).section(QStringLiteral("\r\n"), 0, 1));
        return ExitFileError;
    }
    return ExitOk;
}

} // namespace

int main(int argc, char* argv[])
{
    // A reader that stops early (| head) makes writes fail with EPIPE, which ends the output quietly.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vellzip-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELLZIP_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "vellZip Manager from the command line.\n\n"
        "Commands:\n"
        "  lookup ZIP...                 city, state, county, coordinates and time zone\n"
        "  find --prefix P | --city \"CITY[, ST]\" | --county \"COUNTY[, ST]\"\n"
        "                                the ZIP code finder's search\n"
        "  distance ZIP1 ZIP2            miles, bearing and compass point\n"
        "  radius ZIP MILES              ZIP codes within MILES, nearest first;\n"
        "                                --format csv|fixed -o FILE writes the radius export\n"
        "  report TEMPLATE ZIP           the HTML report of a template\n"
        "  export OPTIONSFILE            the export an .exp options file describes\n"
        "  import register|census FILE   replace the master's copies from a database file\n"
        "  compact                       compact the master database\n"
        "  import-zcta FILE              replace the ZIP area boundaries from the Census\n"
        "                                Bureau's ZCTA shapefile (.shp or its .zip)\n\n"
        "Exit codes: 0 ok, 1 not found or no result, 2 bad usage, 3 database or file error."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {QStringLiteral("data"), QStringLiteral("Use the default databases in <dir> instead of the program's."),
         QStringLiteral("dir")},
        {QStringLiteral("csv"), QStringLiteral("Write CSV (RFC 4180).")},
        {QStringLiteral("json"), QStringLiteral("Write one JSON array.")},
        {{QStringLiteral("o"), QStringLiteral("output")}, QStringLiteral("Write to <file> instead of standard output."),
         QStringLiteral("file")},
        {QStringLiteral("prefix"), QStringLiteral("find: ZIP codes starting with <digits>."), QStringLiteral("digits")},
        {QStringLiteral("city"), QStringLiteral("find: ZIP codes of a city, optionally \", ST\"."),
         QStringLiteral("name")},
        {QStringLiteral("county"), QStringLiteral("find: ZIP codes of a county, optionally \", ST\"."),
         QStringLiteral("name")},
        {QStringLiteral("format"), QStringLiteral("radius: the export file form, csv or fixed."),
         QStringLiteral("form")},
    });
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("lookup, find, distance, radius, report, export, import, compact or import-zcta"));

    // parse is used rather than process, so an unknown option becomes a usage error with exit 2
    // instead of Qt's own exit.
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    // help-all is also registered by addHelpOption, so either spelling prints the same help and
    // exits with 0.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return ExitOk;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("vellzip-cli %s\n", VELLZIP_VERSION);
        return ExitOk;
    }
    QStringList args = parser.positionalArguments();
    if (args.isEmpty())
        return usageError(QStringLiteral("no command given"));
    // takeFirst leaves only the command's own arguments in args for the handlers.
    const QString command = args.takeFirst();
    if (!kCommands.contains(command))
        return usageError(QStringLiteral("unknown command: %1").arg(command));

    Options options;
    options.dataFolder = parser.value(QStringLiteral("data"));
    options.output = parser.value(QStringLiteral("output"));
    // The two format flags exclude each other; with neither, output stays as aligned text.
    if (parser.isSet(QStringLiteral("csv")) && parser.isSet(QStringLiteral("json")))
        return usageError(QStringLiteral("--csv and --json exclude each other"));
    if (parser.isSet(QStringLiteral("csv")))
        options.format = Format::Csv;
    else if (parser.isSet(QStringLiteral("json")))
        options.format = Format::Json;
    // A --data folder that does not exist exits with 3 before any command runs, even one that
    // reads no database.
    if (!options.dataFolder.isEmpty() && !QFileInfo(options.dataFolder).isDir()) {
        complain(QStringLiteral("no data folder %1").arg(options.dataFolder));
        return ExitFileError;
    }
    // Options that belong to one command are rejected for every other command here, so each
    // handler checks only its own.
    const bool findOptions = parser.isSet(QStringLiteral("prefix")) || parser.isSet(QStringLiteral("city")) ||
                             parser.isSet(QStringLiteral("county"));
    if (findOptions && command != u"find")
        return usageError(QStringLiteral("--prefix, --city and --county belong to find"));
    if (parser.isSet(QStringLiteral("format")) && command != u"radius")
        return usageError(QStringLiteral("--format belongs to radius"));

    if (command == u"lookup")
        return cmdLookup(options, args);
    if (command == u"find")
        return cmdFind(options, parser, args);
    if (command == u"distance")
        return cmdDistance(options, args);
    if (command == u"radius")
        return cmdRadius(options, parser, args);
    if (command == u"report")
        return cmdReport(options, args);
    if (command == u"export")
        return cmdExport(options, args);
    if (command == u"import")
        return cmdImport(options, args);
    if (command == u"import-zcta")
        return cmdImportZcta(options, args);
    // kCommands has already filtered the name, so the only command left for this line is compact.
    return cmdCompact(options, args);
}
