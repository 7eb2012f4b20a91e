/*
 * Checks where shippedFolders finds the resources and default data folders for a program folder.
 * Each data row names a program folder, the files to create and the two expected folders. lookup
 * builds that tree under a fresh temporary root and writes build-tree markers whose resources and
 * data lines point at root/src. It then calls shippedFolders and compares both results. The rows
 * show that an installed share/vellzip beside the program's parent wins, that a marker up to three
 * folders above the program is used, and that otherwise the parent's share/vellzip is the answer.
 */
#include "core/app/ShippedFolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vz::app;

class TestShippedFolders : public QObject
{
    Q_OBJECT

private slots:
    void lookup_data();
    void lookup();
};

namespace {

void write(const QString& path, const QByteArray& text)
{
    // QFile does not create folders, so the parent path is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // On failure QVERIFY records it and returns from this helper only, so the caller carries on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

// A tree under a temporary root: "install" is a prefix with bin/ and share/vellzip/, "build" a
// build tree whose marker names "src". Paths in the expectations are relative to the root.
void TestShippedFolders::lookup_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("resources");
    QTest::addColumn<QString>("data");

    const QString marker = QString::fromLatin1(kBuildTreeMarker);
    const QStringList installed{"install/bin/vellzip", "install/share/vellzip/resources/templates/details.htm",
                                "install/share/vellzip/data/vellZipMaster.db"};
    QTest::newRow("installed") << "install/bin" << installed << "install/share/vellzip/resources/"
                               << "install/share/vellzip/data/";
    QTest::newRow("build tree, program beside the marker")
        << "build" << QStringList{"build/" + marker} << "src/resources/" << "src/data/out/";
    // Counting cli, tools and src, the marker in build/ is the third folder up and is still found.
    QTest::newRow("build tree, program three folders down")
        << "build/src/tools/cli" << QStringList{"build/" + marker} << "src/resources/" << "src/data/out/";
    // Four folders down is past the lookup: a marker that far away belongs to something else.
    QTest::newRow("marker too far up") << "build/a/b/c/d" << QStringList{"build/" + marker}
                                       << "build/a/b/c/share/vellzip/resources/" << "build/a/b/c/share/vellzip/data/";
    QTest::newRow("installed wins over a marker above it")
        << "install/bin" << (QStringList(installed) << "install/" + marker) << "install/share/vellzip/resources/"
        << "install/share/vellzip/data/";
    QTest::newRow("neither: the installed places") << "lonely/bin" << QStringList{}
                                                   << "lonely/share/vellzip/resources/" << "lonely/share/vellzip/data/";
    QTest::newRow("marker without its data line is passed over")
        << "build/src" << QStringList{"build/src/" + marker + "!half", "build/" + marker} << "src/resources/"
        << "src/data/out/";
}

void TestShippedFolders::lookup()
{
    QFETCH(QString, program);
    QFETCH(QStringList, files);
    QFETCH(QString, resources);
    QFETCH(QString, data);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString r = root.path() + "/";
    // Made even when no file lies under it, as in the row with no files at all.
    QDir().mkpath(r + program);
    // Taken by value, so removing the "!half" suffix changes only this copy.
    for (QString file : files) {
        QByteArray text;
        // Only marker files get content; the other files are written empty, since only their
        // presence counts.
        if (file.endsWith(QString::fromLatin1(kBuildTreeMarker)) || file.endsWith("!half")) {
            const bool half = file.endsWith("!half");
            file.remove("!half");
            // These are absolute paths under the root, so the expected "src/resources/" resolves
            // there. A "!half" marker gets only this line.
            text = "resources=" + (r + "src/resources").toUtf8() + "\n";
            if (!half)
                text += "data=" + (r + "src/data/out").toUtf8() + "\n";
        }
        write(r + file, text);
    }
    const ShippedFolders found = shippedFolders(r + program);
    // cleanPath drops doubled and trailing slashes, so each side ends in exactly one slash.
    QCOMPARE(found.resources, QDir::cleanPath(r + resources) + "/");
    QCOMPARE(found.defaultData, QDir::cleanPath(r + data) + "/");
}

QTEST_GUILESS_MAIN(TestShippedFolders)
#include "tst_shippedfolders.moc"
