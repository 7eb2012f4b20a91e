/*
 * Drives the ZIP area boundary import of the running program through its menu action, with the
 * file dialog and message boxes answered by the test, and checks what the geography connection
 * then reads from ShapeQry. initTestCase starts the program once on the default data, and the
 * tests share that one program in order. The first import fills the boundaries; the next two check
 * that a cancelled or failed import leaves those rows as they were. shapeSummary is the common
 * yardstick, and shownTexts counts the message boxes recorded since the last clearShown.
 */
#include "GuiTestSupport.h"
#include "TestEnv.h"
#include "ZctaFixtures.h"

#include "core/data/Database.h"
#include "gui/app/AppContext.h"
#include "gui/app/FileDialogService.h"
#include "gui/app/MessageService.h"
#include "gui/app/frmMain.h"

#include <QAction>
#include <QProgressDialog>
#include <QTest>

using namespace vz;

namespace {

// Texts of the recorded message boxes in the order shown; startOnDefaultData turns recording on.
QStringList shownTexts()
{
    QStringList texts;
    for (const auto& m : gui::messages().shown())
        texts.append(m.text);
    return texts;
}

/// ShapeQry through the program's own geography connection, as the map window reads it.
QStringList shapeSummary()
{
    // One line per ZIP code: code, state or '-', distinct areas, row count; the sample's 7 + 4 + 7
    // rows match the 18 points the import reports.
    auto rs = gui::ctx().connections.ShapeDB->query(
        QStringLiteral("SELECT ZipCode, ifnull(State, '-'), count(DISTINCT Area), count(*) FROM ShapeQry "
                       "GROUP BY ZipCode ORDER BY ZipCode"));
    QStringList lines;
    // A failed query gives the same empty list as a database with no boundaries.
    if (rs)
        for (const auto& row : rs->rows())
            lines.append(QStringLiteral("%1 %2 %3 %4").arg(row[0].toString(), row[1].toString(), row[2].toString(),
                                                           row[3].toString()));
    return lines;
}

} // namespace

// Tools > Utilities > Import ZIP Area Boundaries in the running program on the default data.
class TestZctaImportCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void importsZipFromMenu();
    void escapeCancelsAndKeepsRows();
    void brokenFileReported();

private:
    // findChild gives null when no action has that name, so initTestCase checks the action before
    // any test triggers it.
    void trigger() { gui::mainWindow()->findChild<QAction*>("mnuToolsImportZcta")->trigger(); }
    TestEnv m_env;
};

void TestZctaImportCommand::initTestCase()
{
    QVERIFY2(!TestEnv::defaultDataDir().isEmpty(), "default data not built");
    // Every test relies on this one started program; a failure here fails all of them.
    QVERIFY(startOnDefaultData());
    QVERIFY(gui::ctx().state.GeographyDbOpened);
    auto* action = gui::mainWindow()->findChild<QAction*>("mnuToolsImportZcta");
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    QCOMPARE(action->text(), QString("Import ZIP Area &Boundaries..."));
    // No boundaries before the first import, so the later comparisons see only what imports write.
    QCOMPARE(shapeSummary(), QStringList());
}

void TestZctaImportCommand::importsZipFromMenu()
{
    const QString base = m_env.tempPath() + "tl_2020_us_zcta520";
    QVERIFY(zctafixture::write(base, zctafixture::sample(), "ZCTA5CE20", 5, zctafixture::nad83Prj()));
    const QString zip = base + ".zip";
    QVERIFY(zctafixture::zip(zip, {base + ".shp", base + ".shx", base + ".dbf", base + ".prj"}));

    // A cancelled file dialog, then Cancel on the question: nothing happens.
    gui::messages().clearShown();
    // An empty name stands for a cancelled file dialog, which must show no message at all.
    gui::fileDialog().setNextFileName(QString());
    trigger();
    gui::fileDialog().setNextFileName(zip);
    gui::messages().setNextAnswer(msganswer::Cancel);
    trigger();
    // Only the question was shown, and Cancel on it ran no import.
    QCOMPARE(shownTexts().size(), 1);
    QCOMPARE(shapeSummary(), QStringList());

    gui::messages().clearShown();
    // No answer is set this time, and the expected texts show the import going ahead.
    gui::fileDialog().setNextFileName(zip);
    trigger();
    QCOMPARE(shownTexts(), (QStringList{"Import ZIP area boundaries from " + zip +
                                            "?\r\nThey replace every boundary in the geography database.  This may "
                                            "take several minutes on slower machines.",
                                        "Import complete.  Boundaries of 3 ZIP codes imported (18 points)."}));
    // States come from the master's ZipPro.
    QCOMPARE(shapeSummary(), (QStringList{"10001 NY 2 7", "89501 NV 1 4", "96813 HI 2 7"}));
}

void TestZctaImportCommand::escapeCancelsAndKeepsRows()
{
    // Rows left by importsZipFromMenu, which runs first.
    const QStringList before = shapeSummary();
    const QString base = m_env.tempPath() + "big";
    QVERIFY(zctafixture::write(base, zctafixture::grid(60000)));
    gui::messages().clearShown();
    gui::fileDialog().setNextFileName(base + ".shp");
    bool shown = false;
    // Owns the polling timer, so it stops when this test returns even if the dialog never appears.
    QObject guard;
    whenModal(&guard, "dlgZctaProgress", [&](QWidget* w) {
        shown = true;
        QTest::keyClick(w, Qt::Key_Escape);
    });
    trigger();
    QVERIFY(shown);
    // Only the confirmation question was recorded.
    QVERIFY2(shownTexts().size() == 1, qPrintable(shownTexts().join(" / "))); // a cancel reports nothing
    QCOMPARE(shapeSummary(), before);
}

void TestZctaImportCommand::brokenFileReported()
{
    const QStringList before = shapeSummary();
    const QString base = m_env.tempPath() + "albers";
    // A projected coordinate system in place of the NAD83 one the first import used.
    QVERIFY(zctafixture::write(base, zctafixture::sample(), "ZCTA5CE20", 5, "PROJCS[\"USA_Contiguous_Albers\"]"));
    gui::messages().clearShown();
    gui::fileDialog().setNextFileName(base + ".shp");
    trigger();
    // The question, then the error.
    QCOMPARE(shownTexts().size(), 2);
    QVERIFY(shownTexts().last().startsWith("Cannot import ZIP area boundaries from " + base + ".shp\r\n"
                                           "The coordinates are projected"));
    QCOMPARE(shapeSummary(), before);
}

QTEST_MAIN(TestZctaImportCommand)
#include "tst_zctaimportcmd.moc"
