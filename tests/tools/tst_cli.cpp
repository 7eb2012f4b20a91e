// vellzip-cli run as a whole process on the default data: exit codes, the three output forms read
// back, the radius export files, and the failures a shell user meets.

#include "TestEnv.h"
#include "ZctaFixtures.h"
#include "core/app/SettingsStore.h"
#include "core/app/vellRegMgr.h"
#include "core/common/Cp1252.h"
#include "core/data/Database.h"
#include "core/geo/RadiusExport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vz;

namespace {

// The outcome of one process run. code stays -1 when the process does not finish within the wait
// or does not exit normally.
struct Run
{
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the command-line program at the build-time path VELLZIP_CLI_PATH. The child inherits this
// process's environment, including the variables set by TestEnv. Both output streams are read only
// after the process has exited.
Run run(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(VELLZIP_CLI_PATH), args);
    Run r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.code = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

/// RFC 4180: fields split at commas, quoted fields with doubled quotes and line breaks, CR LF rows.
QList<QStringList> readCsv(const QByteArray& bytes, bool* wellFormed)
{
    const QString text = QString::fromUtf8(bytes);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    *wellFormed = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                // Inside quotes, a doubled quote adds one quote character, so "a""b" yields a"b. A
                // single quote ends the quoted part.
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"') {
            // A quote that opens after text already in the field, as in ab"c", marks the input
            // malformed, but the rest is still read as quoted.
            if (!field.isEmpty())
                *wellFormed = false;
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\r') {
            // A CR ends both the field and the row and must be followed by LF. The ++i below steps
            // over that following character.
            if (i + 1 >= text.size() || text.at(i + 1) != u'\n')
                *wellFormed = false;
            row << field;
            field.clear();
            rows << row;
            row.clear();
            ++i;
        } else if (c == u'\n') {
            *wellFormed = false; // a bare line feed ends no record in RFC 4180
        } else {
            field += c;
        }
    }
    // Input is well formed only when it ends with a completed CR LF row. The rows read so far are
    // returned either way.
    if (quoted || !field.isEmpty() || !row.isEmpty())
        *wellFormed = false;
    return rows;
}

} // namespace

// Runs each command as a separate process against the built default data. m_env is constructed
// before any test, so its home and settings variables are already set for every child process.
class tst_Cli : public QObject
{
    Q_OBJECT

    TestEnv m_env;
    // Stays empty when the default data is not built; initTestCase then skips every test.
    QString m_data;

    // Appends --data with the default data folder to the arguments.
    QStringList withData(QStringList args) const { return args << QStringLiteral("--data") << m_data; }

private slots:
    void initTestCase()
    {
        m_data = TestEnv::defaultDataDir();
        if (m_data.isEmpty())
            QSKIP("the default databases have not been built");
    }

    // The expected exit codes are 0 for a result, 1 for no result, 2 for a usage error and 3 for a
    // data or file failure. shown is text expected in standard output, and it is checked only when
    // the code is 0.
    void exitCodes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("shown");
        // Each row's arguments are written as one string split at '|', so no argument may contain
        // '|'.
        const auto l = [](const char* text) { return QString::fromLatin1(text).split(u'|'); };
        QTest::newRow("lookup") << l("lookup|89501|90210") << 0 << "Beverly Hills";
        QTest::newRow("lookup time zone") << l("lookup|89501") << 0 << "Pacific";
        QTest::newRow("lookup missing") << l("lookup|00000") << 1 << "";
        QTest::newRow("lookup not a zip") << l("lookup|8950x") << 2 << "";
        QTest::newRow("lookup nothing") << l("lookup") << 2 << "";
        QTest::newRow("find prefix") << l("find|--prefix|8950") << 0 << "89509";
        QTest::newRow("find city, state") << l("find|--city|reno, nv") << 0 << "Washoe";
        QTest::newRow("find county") << l("find|--county|washoe") << 0 << "89501";
        // Quotes and SQL-like text in a city name are expected to give exit 1, the no-result code,
        // not a usage or data error.
        QTest::newRow("find apostrophe") << l("find|--city|o'neil'') or 1=1 --") << 1 << "";
        QTest::newRow("find none") << l("find|--city|nowhere at all") << 1 << "";
        QTest::newRow("find two modes") << l("find|--prefix|895|--city|reno") << 2 << "";
        QTest::newRow("find bad prefix") << l("find|--prefix|89a") << 2 << "";
        QTest::newRow("distance") << l("distance|89501|10001") << 0 << "2394.157 miles";
        // Two identical ZIP codes give a distance of zero, printed with one decimal place.
        QTest::newRow("distance same") << l("distance|89501|89501") << 0 << "0.0 miles";
        QTest::newRow("distance missing") << l("distance|89501|00000") << 1 << "";
        QTest::newRow("distance one zip") << l("distance|89501") << 2 << "";
        QTest::newRow("radius") << l("radius|89501|5") << 0 << "89555";
        QTest::newRow("radius missing") << l("radius|00000|5") << 1 << "";
        // A radius of 0 is expected to find nothing (exit 1), not to list the centre ZIP code.
        QTest::newRow("radius none") << l("radius|89501|0") << 1 << "";
        QTest::newRow("radius bad miles") << l("radius|89501|five") << 2 << "";
        // xml is not an accepted --format value, so the run is a usage error even with an output
        // file named.
        QTest::newRow("radius bad format") << l("radius|89501|5|--format|xml|-o|x.xml") << 2 << "";
        QTest::newRow("report") << l("report|location.htm|89501") << 0 << "Reno";
        QTest::newRow("report missing zip") << l("report|location.htm|00000") << 1 << "";
        QTest::newRow("report no template") << l("report|no-such.htm|89501") << 3 << "";
        QTest::newRow("unknown command") << l("frobnicate") << 2 << "";
        QTest::newRow("unknown option") << l("lookup|89501|--frobnicate") << 2 << "";
        // --csv and --json exclude each other.
        QTest::newRow("csv and json") << l("lookup|89501|--csv|--json") << 2 << "";
        QTest::newRow("version") << l("--version") << 0 << "vellzip-cli 1.6.0";
        QTest::newRow("help") << l("--help") << 0 << "radius ZIP MILES";
    }

    void exitCodes()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, shown);
        const Run r = run(withData(args));
        QCOMPARE(r.code, code);
        if (code == 0) {
            QVERIFY2(QString::fromUtf8(r.out).contains(shown), r.out.constData());
            QVERIFY2(r.err.isEmpty(), r.err.constData());
        } else {
            // One line on standard error, nothing on standard output.
            QVERIFY(r.out.isEmpty());
            // Exactly one newline means a failure prints a single message line, prefixed with the
            // program name.
            QCOMPARE(r.err.count('\n'), 1);
            QVERIFY(r.err.startsWith("vellzip-cli: "));
        }
    }

    void csvReadsBack()
    {
        const Run r = run(withData({QStringLiteral("radius"), QStringLiteral("89501"), QStringLiteral("25"),
                                    QStringLiteral("--csv")}));
        QCOMPARE(r.code, 0);
        bool ok = false;
        const QList<QStringList> rows = readCsv(r.out, &ok);
        QVERIFY(ok);
        QVERIFY(rows.size() > 10);
        // The first row is the header, with miles first.
        QCOMPARE(rows.first(), (QStringList{QStringLiteral("Miles"), QStringLiteral("ZipCode"), QStringLiteral("City")}));
        // The first data row is the centre ZIP code itself.
        QCOMPARE(rows.at(1).at(1), QStringLiteral("89501"));
        // Starting at -1 lets the first distance pass. Each later row must be no nearer than the
        // one before it and no farther than the 25 miles asked for.
        double last = -1;
        for (qsizetype i = 1; i < rows.size(); ++i) {
            QCOMPARE(rows.at(i).size(), 3);
            const double miles = rows.at(i).at(0).toDouble();
            QVERIFY2(miles >= last && miles <= 25.0, qPrintable(rows.at(i).join(u',')));
            last = miles;
        }
        // The same list in the other two forms.
        const Run text = run(withData({QStringLiteral("radius"), QStringLiteral("89501"), QStringLiteral("25")}));
        // The plain-text form has as many lines as the CSV has rows, header included.
        QCOMPARE(text.out.count('\n'), rows.size());
        const Run json = run(withData({QStringLiteral("radius"), QStringLiteral("89501"), QStringLiteral("25"),
                                       QStringLiteral("--json")}));
        // The JSON array has one element per data row, so one fewer than the CSV rows.
        QCOMPARE(QJsonDocument::fromJson(json.out).array().size(), rows.size() - 1);

        // Fields with commas and quotes are quoted.
        const Run county = run(withData({QStringLiteral("find"), QStringLiteral("--county"), QStringLiteral("washoe"),
                                         QStringLiteral("--csv")}));
        QCOMPARE(county.code, 0);
        // The county search gives fields that need quoting; readCsv sets ok to false if they are
        // not written per RFC 4180.
        QVERIFY(readCsv(county.out, &ok).size() > 1);
        QVERIFY(ok);
    }

    void jsonReadsBack()
    {
        const Run r = run(withData({QStringLiteral("lookup"), QStringLiteral("89501"), QStringLiteral("90210"),
                                    QStringLiteral("--json")}));
        QCOMPARE(r.code, 0);
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonArray array = doc.array();
        QCOMPARE(array.size(), 2);
        const QJsonObject reno = array.at(0).toObject();
        QCOMPARE(reno.value(QStringLiteral("ZipCode")).toString(), QStringLiteral("89501"));
        QCOMPARE(reno.value(QStringLiteral("City")).toString(), QStringLiteral("Reno"));
        QCOMPARE(reno.value(QStringLiteral("State")).toString(), QStringLiteral("NV"));
        QCOMPARE(reno.value(QStringLiteral("County")).toString(), QStringLiteral("Washoe"));
        // Latitude comes back as a JSON string, so it is converted before being compared with 39.5
        // within 0.1.
        QVERIFY(qAbs(reno.value(QStringLiteral("Latitude")).toString().toDouble() - 39.5) < 0.1);
        // Array elements follow the order in which the ZIP codes were given.
        QCOMPARE(array.at(1).toObject().value(QStringLiteral("City")).toString(), QStringLiteral("Beverly Hills"));
    }

    // The format comes from --format, not from the file's extension, as the .dat and .txt rows
    // show.
    void radiusExportFiles_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("csv by its name") << "csv" << "near.csv";
        QTest::newRow("fixed by its name") << "fixed" << "near.txt";
        QTest::newRow("fixed under another name") << "fixed" << "near.dat";
        QTest::newRow("csv under a txt name") << "csv" << "near.txt";
    }

    void radiusExportFiles()
    {
        QFETCH(QString, format);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const Run r = run(withData({QStringLiteral("radius"), QStringLiteral("89501"), QStringLiteral("10"),
                                    QStringLiteral("--format"), format, QStringLiteral("-o"), path}));
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.isEmpty());
        // The run creates exactly the named file in the folder and nothing else.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QVERIFY(lines.size() > 5);
        if (format == u"csv") {
            // Splitting at '\n' leaves the CR at the end of each line. The header is compared
            // after decoding it as CP1252.
            QCOMPARE(cp1252::decode(lines.first()), geo::RadiusExport::csvHeader() + u'\r');
        } else {
            // Each fixed-length line is 121 characters, so the first line is 122 bytes with its
            // CR.
            QCOMPARE(lines.first().size(), 122); // 121 characters and the CR
        }
    }

    void outputFileErrors()
    {
        QTemporaryDir dir;
        const QString missingFolder = dir.filePath(QStringLiteral("no/such/folder/out.csv"));
        // Three failing outputs: a file in a folder that does not exist, the same through
        // --format, and an output path that is an existing folder.
        for (const QStringList& extra :
             {QStringList{QStringLiteral("--csv"), QStringLiteral("-o"), missingFolder},
              QStringList{QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("-o"), missingFolder},
              QStringList{QStringLiteral("--csv"), QStringLiteral("-o"), dir.path()}}) {
            const Run r =
                run(withData(QStringList{QStringLiteral("radius"), QStringLiteral("89501"), QStringLiteral("10")} + extra));
            QCOMPARE(r.code, 3);
            QCOMPARE(r.err.count('\n'), 1);
        }
        // None of the failed runs may leave a file or folder behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});

        // A run that ends without a result leaves no file.
        const QString out = dir.filePath(QStringLiteral("out.csv"));
        const Run none = run(withData({QStringLiteral("find"), QStringLiteral("--city"), QStringLiteral("nowhere"),
                                       QStringLiteral("-o"), out}));
        // A search with no result exits 1 before anything is written to the -o path.
        QCOMPARE(none.code, 1);
        QVERIFY(!QFile::exists(out));
    }

    void missingDatabase()
    {
        // A data folder without the databases.
        QTemporaryDir empty;
        Run r = run({QStringLiteral("lookup"), QStringLiteral("89501"), QStringLiteral("--data"), empty.path()});
        QCOMPARE(r.code, 3);
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(r.out.isEmpty());
        // Opening the databases must not create them in the data folder.
        QVERIFY(QDir(empty.path()).isEmpty()); // nothing created there

        // A --data folder that does not exist also gives exit 3.
        r = run({QStringLiteral("lookup"), QStringLiteral("89501"), QStringLiteral("--data"),
                 empty.filePath(QStringLiteral("absent"))});
        QCOMPARE(r.code, 3);

        // The settings store's master database path, as the desktop program reads it.
        {
            app::SettingsStore store(m_env.settingsPath());
            app::vellRegMgr reg(store);
            // Registers the settings key before ZipWork is written under it. The second block
            // below sets the value without calling AddKey again.
            reg.AddKey();
            reg.SetValue(QStringLiteral("ZipWork"), app::SettingsStore::RegSz,
                         m_env.tempPath() + QStringLiteral("gone/vellZipMaster.db"));
        }
        // Without --data, the program takes the master database path from ZipWork; the error line
        // must name that path.
        r = run({QStringLiteral("lookup"), QStringLiteral("89501")});
        QCOMPARE(r.code, 3);
        QVERIFY(r.err.contains("gone/vellZipMaster.db"));

        // And a copy of the default data named there is used.
        const QString copy = m_env.tempPath() + QStringLiteral("copy/");
        QVERIFY(TestEnv::copyDefaultData(copy));
        {
            app::SettingsStore store(m_env.settingsPath());
            QVERIFY(app::vellRegMgr(store).SetValue(QStringLiteral("ZipWork"), app::SettingsStore::RegSz,
                                                    copy + QStringLiteral("vellZipMaster.db")));
        }
        r = run({QStringLiteral("lookup"), QStringLiteral("89501"), QStringLiteral("--csv")});
        QCOMPARE(r.code, 0);
        // With ZipWork pointing at a working copy, the lookup succeeds and prints the record as
        // CSV.
        QVERIFY(r.out.contains("89501,Reno,NV,Washoe"));
    }

    // Options files use CR LF lines and must end with an empty line. %OUT% is replaced with the
    // output path.
    void exportFromOptionsFile_data()
    {
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("firstLine");
        QTest::newRow("comma with headings")
            << QByteArray("TableName=ZipPro\r\nExportFileName=%OUT%\r\nFileType=Comma\r\nFieldHeadings=1\r\n"
                          "Fields=ZipCode,MajorCity,State\r\n\r\n")
            << 0 << QByteArray("\"ZipCode\",\"MajorCity\",\"State\"\r");
        QTest::newRow("fixed length") << QByteArray("TableName=ZipPro\r\nExportFileName=%OUT%\r\nFileType=Text\r\n"
                                                    "Fields=ZipCode,State\r\n\r\n")
                                      << 0 << QByteArray("09001AE\r");
        QTest::newRow("unknown table") << QByteArray("TableName=NoSuchTable\r\n\r\n") << 3 << QByteArray();
        // The same table without the ending empty line is rejected as a data failure (3), not as a
        // usage error.
        QTest::newRow("no ending empty line") << QByteArray("TableName=ZipPro\r\n") << 3 << QByteArray();
        // An empty ExportFileName is a usage error (2).
        QTest::newRow("no export file") << QByteArray("TableName=ZipPro\r\nExportFileName=\r\n\r\n") << 2
                                        << QByteArray();
    }

    void exportFromOptionsFile()
    {
        QFETCH(QByteArray, options);
        QFETCH(int, code);
        QFETCH(QByteArray, firstLine);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.dat"));
        QFile file(dir.filePath(QStringLiteral("zips.exp")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // QByteArray::replace changes options in place before it is written to the file.
        file.write(options.replace("%OUT%", out.toUtf8()));
        file.close();
        const Run r = run(withData({QStringLiteral("export"), file.fileName()}));
        QCOMPARE(r.code, code);
        // The output file must exist after a successful run and be absent after any failure.
        QCOMPARE(QFile::exists(out), code == 0);
        if (code != 0) {
            QCOMPARE(r.err.count('\n'), 1);
            return;
        }
        QFile written(out);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = written.readAll().split('\n');
        QCOMPARE(lines.first(), firstLine);
        // More than 40000 lines shows that the whole table was exported.
        QVERIFY(lines.size() > 40000);
    }

    void importZcta()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data/"));
        // The import writes to the data folder, so it runs on a copy of the default databases.
        QVERIFY(TestEnv::copyDefaultData(data));
        const auto cli = [&data](QStringList args) { return run(args << QStringLiteral("--data") << data); };
        const QString base = dir.filePath(QStringLiteral("tl_2020_us_zcta520"));
        // Field name, shape type 5 (polygons) and the WKT projection are passed explicitly for
        // this fixture.
        QVERIFY(zctafixture::write(base, zctafixture::sample(), "ZCTA5CE20", 5, zctafixture::nad83Prj()));
        QVERIFY(zctafixture::zip(base + QStringLiteral(".zip"), {base + QStringLiteral(".shp"),
                                                                   base + QStringLiteral(".shx"),
                                                                   base + QStringLiteral(".dbf")}));

        Run r = cli({QStringLiteral("import-zcta"), base + QStringLiteral(".zip")});
        QCOMPARE(r.code, 0);
        // The sample's rings have 4, 3 + 4 and 4 + 3 corners, 18 in all. With the repeated closing
        // points they hold 23.
        QCOMPARE(r.out, QByteArray("3 ZIP codes, 18 points\n"));
        // A file that is no shapefile: one line, exit 3; no file named: usage.
        r = cli({QStringLiteral("import-zcta"), data + QStringLiteral("NOTICE")});
        QCOMPARE(r.code, 3);
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(r.err.contains("Cannot import ZIP area boundaries from"));
        // Running import-zcta without a file is a usage error.
        QCOMPARE(cli({QStringLiteral("import-zcta")}).code, 2);
        auto geo = data::Database::open(data + QStringLiteral("vellZipGeography.db"), data::Database::Mode::ReadOnly);
        QVERIFY(geo);
        // The 18 imported points can be read back from ShapeQry in the geography database.
        QCOMPARE((*geo)->count(QStringLiteral("SELECT * FROM ShapeQry")).value_or(-1), 18);
    }

    void importAndCompact()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data/"));
        QVERIFY(TestEnv::copyDefaultData(data));
        const auto cli = [&data](QStringList args) { return run(args << QStringLiteral("--data") << data); };

        // Each source is imported from its own copied database file.
        QCOMPARE(cli({QStringLiteral("import"), QStringLiteral("register"), data + QStringLiteral("ZipCodeRegister.db")})
                     .code,
                 0);
        QCOMPARE(cli({QStringLiteral("import"), QStringLiteral("census"), data + QStringLiteral("ZipCodeCensus.db")}).code,
                 0);
        // A file that is not the source named, and one that is no database at all.
        Run r = cli({QStringLiteral("import"), QStringLiteral("census"), data + QStringLiteral("ZipCodeRegister.db")});
        QCOMPARE(r.code, 3);
        QCOMPARE(r.err.count('\n'), 1);
        QCOMPARE(cli({QStringLiteral("import"), QStringLiteral("register"), data + QStringLiteral("NOTICE")}).code, 3);
        // An unknown source name is a usage error (2).
        QCOMPARE(cli({QStringLiteral("import"), QStringLiteral("people"), data + QStringLiteral("NOTICE")}).code, 2);

        // Compacting succeeds and leaves a .dbsave file beside the master database.
        QCOMPARE(cli({QStringLiteral("compact")}).code, 0);
        QVERIFY(QFile::exists(data + QStringLiteral("vellZipMaster.dbsave")));
        // The master database still answers a lookup after the imports and the compaction.
        r = cli({QStringLiteral("lookup"), QStringLiteral("89501"), QStringLiteral("--csv")});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains("89501,Reno,NV,Washoe"));
    }

    // One row for each output form: plain text, CSV and JSON.
    void brokenPipe_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("text") << "";
        QTest::newRow("csv") << "--csv";
        QTest::newRow("json") << "--json";
    }

    void brokenPipe()
    {
        QFETCH(QString, form);
        QProcess p;
        // head -1 closes the pipe after the first line. The 500-mile radius gives far more output
        // than that, so the program writes into a closed pipe.
        const QString line = QStringLiteral("'%1' radius 89501 500 %2 --data '%3' | head -1 >/dev/null; echo "
                                            "\"status ${PIPESTATUS[0]}\" >&2")
                                 .arg(QStringLiteral(VELLZIP_CLI_PATH), form, m_data);
        p.start(QStringLiteral("bash"), {QStringLiteral("-c"), line});
        QVERIFY(p.waitForFinished(60000));
        // ${PIPESTATUS[0]} is the program's own exit status. Because the program's standard error
        // goes to the same stream, any error line it printed would also break this comparison.
        QCOMPARE(p.readAllStandardError(), QByteArray("status 0\n"));
    }
};

// The tests need no GUI, so QTEST_GUILESS_MAIN is used.
QTEST_GUILESS_MAIN(tst_Cli)
#include "tst_cli.moc"
