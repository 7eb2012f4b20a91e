/*
 * Drives the import and compact utilities of the running program on the default data by triggering
 * menu actions, clicking buttons and answering modal windows and message boxes through the test
 * support services. The slots run in declaration order and share one program state. The import
 * slots change the stored register path and the master tables. The compact slots then work on that
 * same master file, and the last slot leaves the program shut down, so it must stay last. Messages
 * are checked through their recorded texts, and row counts through a separate read-only connection
 * to the master file.
 */
#include "GuiTestSupport.h"
#include "TestEnv.h"

#include "core/app/vellRegMgr.h"
#include "core/data/Database.h"
#include "core/data/ZipLookup.h"
#include "gui/app/AppContext.h"
#include "gui/app/FileDialogService.h"
#include "gui/app/MessageService.h"
#include "gui/app/frmMain.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace vz;

namespace {

// Gathers the text of each recorded message in the order the message service returns them, so a
// whole exchange can be compared as one list.
QStringList shownTexts()
{
    QStringList texts;
    for (const auto& m : gui::messages().shown())
        texts.append(m.text);
    return texts;
}

// Opens a new read-only connection to the master file on each call and returns the first cell of
// the first row. It returns -1 when the file cannot be opened, the query fails or no row comes
// back, so a failed count never matches a real count(*).
qint64 count(const QString& sql)
{
    auto db = data::Database::open(gui::ctx().state.ZipWorkPath, data::Database::Mode::ReadOnly);
    if (!db)
        return -1;
    auto rs = (*db)->query(sql);
    return rs && rs->RecordCount() > 0 ? rs->rows()[0][0].toLongLong() : -1;
}

QString registryText(const QString& name)
{
    // Reads the persisted value through a registry manager over the context's store, so a slot can
    // compare what was stored with the in-memory state.
    return app::vellRegMgr(gui::ctx().store).GetText(name);
}

} // namespace

// Tools > Utilities > Import Database and Compact Database in the running program on the
// default data, driven as a person does.
class TestImportCompact : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void importWindow();
    void importShippedFiles();
    void compactCancelled();
    void compactAndWorkOn();
    void compactFailureShutsDown(); // last: the program ends here

private:
    /// Opens the import window from the menu and runs act in it while it is modal.
    void inImportWindow(const std::function<void(QWidget*)>& act);
    // Supplies the temporary directory for files the slots create.
    TestEnv m_env;
};

// Stops the whole case early if the default data is missing or the master database did not open,
// and checks that both menu actions are enabled because every later slot triggers them.
void TestImportCompact::initTestCase()
{
    QVERIFY2(!TestEnv::defaultDataDir().isEmpty(), "default data not built");
    QVERIFY(startOnDefaultData());
    QVERIFY(gui::ctx().state.MasterDbOpened);
    for (const char* name : {"mnuToolsImport", "mnuToolsCompact"})
        QVERIFY(gui::mainWindow()->findChild<QAction*>(name)->isEnabled());
}

void TestImportCompact::inImportWindow(const std::function<void(QWidget*)>& act)
{
    // Set only after act completes, so the check after trigger() fails if the modal window never
    // appeared or act stopped early.
    bool ran = false;
    // A local QObject handed to whenModal; it lives only for the length of this call.
    QObject guard;
    whenModal(&guard, "frmImport", [&](QWidget* w) {
        act(w);
        ran = true;
        // Closing the window ends its modal run, which lets trigger() below return.
        QTest::mouseClick(w->findChild<QPushButton*>("CloseButton"), Qt::LeftButton);
    });
    gui::mainWindow()->findChild<QAction*>("mnuToolsImport")->trigger();
    QVERIFY(ran);
}

void TestImportCompact::importWindow()
{
    const auto& state = gui::ctx().state;
    // Register row count before the slot, so the final check can prove that nothing here wrote to
    // ZipPro.
    const qint64 rows = count("SELECT count(*) FROM ZipPro");
    inImportWindow([&](QWidget* w) {
        QCOMPARE(w->windowTitle(), QString("vellZip Manager - Database Import"));
        auto* combo = w->findChild<QComboBox*>("Combo1");
        auto* path = w->findChild<QLineEdit*>("txtdbLoc");
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->currentText(), QString("zevaZiri ZipCode Register"));
        QCOMPARE(path->text(), state.ZipProPath);
        combo->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, so the slot emits it by hand the way a user's
        // pick would; the path box then switches to ZipDemoPath.
        emit combo->activated(1);
        QCOMPARE(path->text(), state.ZipDemoPath);

        // Browse takes the chosen name; a cancelled dialog leaves the box alone.
        gui::fileDialog().setNextFileName("/nowhere/other.db");
        QTest::mouseClick(w->findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QCOMPARE(path->text(), QString("/nowhere/other.db"));
        // An empty next file name acts as a cancelled browse dialog.
        gui::fileDialog().setNextFileName(QString());
        QTest::mouseClick(w->findChild<QPushButton*>("Command1"), Qt::LeftButton);
        QCOMPARE(path->text(), QString("/nowhere/other.db"));

        auto* ok = w->findChild<QPushButton*>("OKButton");
        gui::messages().clearShown();
        // A name made only of spaces is refused with a single message, just like an empty one.
        path->setText("   ");
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(shownTexts(), QStringList{"You must enter a valid database name."});

        // Cancel on the question changes nothing: no check, no stored path, no copy.
        combo->setCurrentIndex(0);
        emit combo->activated(0);
        path->setText(m_env.tempPath() + "register-copy.db");
        gui::messages().clearShown();
        // Cancel on the confirmation means the only recorded text is the question itself.
        gui::messages().setNextAnswer(msganswer::Cancel);
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(shownTexts(), QStringList{"Import " + path->text() +
                                           "?\r\nThis may take several minutes on slower machines."});
        QVERIFY(registryText("ZipPro") != path->text());
        QVERIFY(state.ZipProPath != path->text());

        // A file that is not a register: the check's warning, and nothing stored.
        path->setText(state.ZipDemoPath);
        gui::messages().clearShown();
        QTest::mouseClick(ok, Qt::LeftButton);
        // Two messages: the confirmation first, then the check's warning.
        QCOMPARE(shownTexts().size(), 2);
        QVERIFY(shownTexts()[1].startsWith("Invalid Database " + state.ZipDemoPath + "\r\n"));
        QVERIFY(state.ZipProPath != state.ZipDemoPath);
    });
    // The register table is unchanged after every refused or cancelled import above.
    QCOMPARE(count("SELECT count(*) FROM ZipPro"), rows);
}

void TestImportCompact::importShippedFiles()
{
    auto& state = gui::ctx().state;
    // The shipped register under another name, so that the stored path visibly changes.
    const QString registerCopy = m_env.tempPath() + "ZipCodeRegister-2.db";
    // QFile::copy does not overwrite, so this fails if the copy already exists in the temp
    // directory.
    QVERIFY(QFile::copy(state.ZipProPath, registerCopy));
    // Removes part of ZipSolo through the program's own connection, so the later count shows that
    // the import rebuilt the table in full.
    QVERIFY(gui::ctx().connections.ZipDB->exec("DELETE FROM ZipSolo WHERE ZipCode < '5'"));
    // Register row count of the copy, taken before the import; afterwards the master's ZipPro must
    // equal it.
    const qint64 remote = [&] {
        auto db = data::Database::open(registerCopy);
        auto rs = (*db)->query("SELECT count(*) FROM ZipPro");
        return rs->rows()[0][0].toLongLong();
    }();

    inImportWindow([&](QWidget* w) {
        auto* path = w->findChild<QLineEdit*>("txtdbLoc");
        auto* ok = w->findChild<QPushButton*>("OKButton");
        path->setText(registerCopy);
        gui::messages().clearShown();
        QTest::mouseClick(ok, Qt::LeftButton);
        // The import completes asynchronously, so the slot waits up to 30 s for the confirmation
        // and the completion message.
        QTRY_COMPARE_WITH_TIMEOUT(shownTexts().size(), 2, 30000);
        QCOMPARE(shownTexts()[1], QString("Import complete. Please Compact the Database as soon as possible."));
        // OK comes back enabled only after the import has ended.
        QTRY_VERIFY(ok->isEnabled());
        QCOMPARE(gui::mainWindow()->resultsText(), QString());

        auto* combo = w->findChild<QComboBox*>("Combo1");
        combo->setCurrentIndex(1);
        // A second import from ZipDemoPath, run in the same window.
        emit combo->activated(1);
        gui::messages().clearShown();
        QTest::mouseClick(ok, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shownTexts().size(), 2, 30000);
        QCOMPARE(shownTexts()[1], QString("Import complete. Please Compact the Database as soon as possible."));
        QTRY_VERIFY(ok->isEnabled());
    });
    // After both imports the stored register path is the copy's, in memory and in the store.
    QCOMPARE(state.ZipProPath, registerCopy);
    QCOMPARE(registryText("ZipPro"), registerCopy);
    QCOMPARE(count("SELECT count(*) FROM ZipPro"), remote);
    // ZipSolo ends up with exactly one row for each distinct combination of these ZipPro columns.
    QCOMPARE(count("SELECT count(*) FROM ZipSolo"),
             count("SELECT count(*) FROM (SELECT DISTINCT ZipCode, MajorCity, County, CountyFIPS, State, StateFIPS, "
                   "Latitude, Longitude, AreaCode, TimeZone, DaylightSavings FROM ZipPro)"));
    QVERIFY(count("SELECT count(*) FROM ZipDemographic") > 1);
    // The program's own connection sees the new data at once.
    data::ZipLocation location;
    // The lookup goes through the program's existing connection, not a new one.
    QVERIFY(data::GetZipLocation(*gui::ctx().connections.ZipDB, "89501", location));
    QCOMPARE(location.State, QString("NV"));
}

void TestImportCompact::compactCancelled()
{
    const QString master = gui::ctx().state.ZipWorkPath;
    // Removes any backup left by an earlier run, so its absence afterwards proves that Cancel made
    // no copy.
    QFile::remove(master + "save");
    gui::messages().clearShown();
    // Cancel on the backup warning ends the compaction before any file is touched.
    gui::messages().setNextAnswer(msganswer::Cancel);
    gui::mainWindow()->findChild<QAction*>("mnuToolsCompact")->trigger();
    QCOMPARE(shownTexts(), QStringList{"Please make sure you have a backup of your database located\r\n at " + master +
                                       ".  This may take several minutes on slower machines.\r\nClick OK when ready."});
    QVERIFY(!QFileInfo::exists(master + "save"));
    QVERIFY(gui::ctx().connections.ZipDB);
}

void TestImportCompact::compactAndWorkOn()
{
    const QString master = gui::ctx().state.ZipWorkPath;
    // A leftover file at master+"new" that the compaction has to delete on its way.
    QFile leftover(master + "new");
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.write("left over");
    leftover.close();
    // Size of the master before compacting; the saved copy must match it, which shows it was taken
    // first.
    const qint64 size = QFileInfo(master).size();
    // Two open child windows, which the compaction must close.
    QVERIFY(gui::mainWindow()->openChild("dlgDistance"));
    QVERIFY(gui::mainWindow()->openChild("frmBrowser"));

    gui::messages().clearShown();
    gui::mainWindow()->findChild<QAction*>("mnuToolsCompact")->trigger();
    // The backup warning, answered by default, and then the success text.
    QCOMPARE(shownTexts().size(), 2);
    QCOMPARE(shownTexts()[1], QString("Database Compaction Completed successfuly."));
    QVERIFY(gui::mainWindow()->childWindows().isEmpty());
    QVERIFY(gui::mainWindow()->isEnabled());
    QCOMPARE(QFileInfo(master + "save").size(), size);
    QVERIFY(!QFileInfo::exists(master + "new"));
    // The master database is open again once compaction ends.
    QVERIFY(gui::ctx().state.MasterDbOpened);

    // The program works on: a lookup through the reopened connection and a window on it.
    data::ZipLocation location;
    QVERIFY(data::GetZipLocation(*gui::ctx().connections.ZipDB, "96161", location));
    QCOMPARE(location.MajorCity, QString("Truckee"));
    gui::mainWindow()->findChild<QAction*>("mnuToolDistance")->trigger();
    QVERIFY(gui::mainWindow()->findChildWindow("dlgDistance"));
    gui::CloseAllChildren();
}

void TestImportCompact::compactFailureShutsDown()
{
    // A leftover the compaction cannot remove: it fails before it touches the database.
    const QString master = gui::ctx().state.ZipWorkPath;
    // A non-empty directory at master+"new" cannot be deleted the way the leftover file was.
    QVERIFY(QDir().mkpath(master + "new/inside"));
    QFile file(master);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Master bytes before, compared after the failure to show the file was left exactly as it was.
    const QByteArray before = file.readAll();
    file.close();

    gui::messages().clearShown();
    gui::mainWindow()->findChild<QAction*>("mnuToolsCompact")->trigger();
    QCOMPARE(shownTexts().size(), 2);
    QVERIFY2(shownTexts()[1].startsWith("Unable to Compact Database at this time.\r\nError 75 Cannot delete " + master +
                                        "new"),
             qPrintable(shownTexts()[1]));
    QVERIFY(shownTexts()[1].endsWith("\r\nShutting Down vellZip Manager"));
    // The main window may already be destroyed or only hidden once shutdown runs.
    QTRY_VERIFY(!gui::mainWindow() || !gui::mainWindow()->isVisible());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

QTEST_MAIN(TestImportCompact)
#include "tst_importcompact.moc"
