/*
 * Drives the distance calculator (dlgDistance) of the running main window on the default data. It
 * types ZIP codes and a radius, computes, lists nearby codes, exports, and works with the menus,
 * the ZIP finder and the options dialog. openWindow opens a calculator into m_window, which the
 * helpers child<T>, type and listEntries search, and cleanup cancels it after each test. compute
 * is data-driven, and compute_data derives the expected Reno figures from stored coordinates and
 * the geo routines. Exports are held by a DatabaseLock on the database's workgroup, so a key
 * press, an options change or closing the program lands mid-export; programEndsDuringExport closes
 * the main window.
 */
#include "DatabaseLock.h"
#include "GuiTestSupport.h"
#include "TestEnv.h"
#include "TestFiles.h"

#include "core/common/Cp1252.h"
#include "core/data/Database.h"
#include "core/data/ZipLookup.h"
#include "core/geo/Geodesy.h"
#include "gui/app/AppContext.h"
#include "gui/app/AppRoutines.h"
#include "gui/app/ChildCommands.h"
#include "gui/app/FileDialogService.h"
#include "gui/app/MessageService.h"
#include "gui/app/Startup.h"
#include "gui/app/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace vz;

namespace {

// Collects the text of each message recorded as shown since the last clearShown, in order, so a
// test can compare them as one list.
QStringList shownTexts()
{
    QStringList texts;
    for (const auto& m : gui::messages().shown())
        texts.append(m.text);
    return texts;
}

} // namespace

// The distance calculator in the running program on the default data, driven as a person does.
class TestDistance : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every test. It fails when the default data is missing and requires the
    // master database to be open after start.
    void initTestCase();
    // Does nothing when m_window is null, which the tests that close the window themselves rely
    // on.
    void cleanup();
    // Opens the calculator through Tools rather than openWindow, to check that the menu item
    // creates it as the active child with Export disabled.
    void toolsMenuOpensIt();
    // Each row gives the texts typed into the source, destination and radius boxes, then the
    // expected distance and direction labels and the single expected message, or an empty message
    // when none is expected.
    void compute_data();
    void compute();
    void sourceFilesRecentZip();
    void courseOnCompass();
    void radiusListAndExport();
    void editCommands();
    void lookupThroughFinder();
    void optionsApplyDuringExport();
    void programEndsDuringExport();

private:
    QWidget* openWindow();
    // Dereferences m_window, so it may be called only while a calculator is open.
    template <typename T> T* child(const char* name) { return m_window->findChild<T*>(QLatin1String(name)); }
    // Types into a box key by key after clearing it, so the window reacts as it would to typing,
    // including the place lookups checked in sourceFilesRecentZip.
    void type(const char* box, const QString& text);
    /// List1's entries from the top.
    QStringList listEntries()
    {
        QStringList entries;
        const QAbstractItemModel* model = child<QListView>("List1")->model();
        for (int i = 0; i < model->rowCount(); ++i)
            entries.append(model->index(i, 0).data().toString());
        return entries;
    }

    // Supplies the temporary folder that the export files and the copied database are written to.
    TestEnv m_env;
    // The calculator under test. It is null when no calculator is open, which tells cleanup there
    // is nothing to cancel.
    QWidget* m_window = nullptr;
};

void TestDistance::initTestCase()
{
    QVERIFY2(!TestEnv::defaultDataDir().isEmpty(), "default data not built");
    QVERIFY(startOnDefaultData());
    QVERIFY(gui::ctx().state.MasterDbOpened);
}

QWidget* TestDistance::openWindow()
{
    // Messages from opening are cleared, so each test starts with an empty list.
    m_window = gui::mainWindow()->openChild("dlgDistance");
    gui::messages().clearShown();
    return m_window;
}

void TestDistance::cleanup()
{
    if (m_window) {
        // Cancel closes the calculator. The wait covers a close that finishes after the click
        // returns.
        QTest::mouseClick(child<QPushButton>("CancelButton"), Qt::LeftButton);
        QTRY_VERIFY(gui::mainWindow()->findChildWindow("dlgDistance") == nullptr);
        m_window = nullptr;
    }
}

void TestDistance::toolsMenuOpensIt()
{
    auto* item = gui::mainWindow()->findChild<QAction*>("mnuToolDistance");
    QVERIFY(item);
    item->trigger();
    m_window = gui::mainWindow()->findChildWindow("dlgDistance");
    QVERIFY(m_window);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("vellZip Manager - Distance Calculator"));
    QCOMPARE(gui::mainWindow()->activeChild(), m_window);
    // Export starts disabled because nothing has been listed yet.
    QVERIFY(!child<QPushButton>("cmdExport")->isEnabled());
}

void TestDistance::type(const char* box, const QString& text)
{
    auto* edit = child<QLineEdit>(box);
    edit->clear();
    QTest::keyClicks(edit, text);
}

void TestDistance::compute_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("dest");
    QTest::addColumn<QString>("radius");
    QTest::addColumn<QString>("distance");
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("message");

    auto db = gui::ctx().connections.ZipDB;
    data::ZipLocation reno;
    data::ZipLocation reno2;
    // value_or(false) treats a failed query the same as a code not found.
    QVERIFY(data::GetZipLocation(*db, "89501", reno).value_or(false));
    QVERIFY(data::GetZipLocation(*db, "89502", reno2).value_or(false));
    // The expected texts are built from the stored coordinates with the geo formatters, so the row
    // follows the data rather than fixed numbers.
    const double miles = geo::calcDistance(reno.Latitude, reno.Longitude, reno2.Latitude, reno2.Longitude);
    const double bearing = geo::calcBearing(reno.Latitude, reno.Longitude, reno2.Latitude, reno2.Longitude);
    // An empty message means no message is expected.
    const QString none;

    QTest::newRow("two ZIP codes") << "89501" << "89502" << "" << geo::formatMiles(miles)
                                   << geo::formatBearing(bearing, geo::compassPoint(bearing)) << none;
    // The same code gives "0 miles" and 0°, a different text from the "0.0 miles" of the rows
    // below.
    QTest::newRow("same ZIP code, radius set") << "89501" << "89501" << "15" << "0 miles" << u"0\u00B0"_qs << none;
    // 89504 and 89515 share their centre in the default data.
    QTest::newRow("different codes, one position") << "89504" << "89515" << "" << "0.0 miles" << u"0\u00B0"_qs << none;
    // Without a destination or radius nothing is computed. The labels stay at "0.0 miles" and an
    // empty direction, and no message is shown.
    QTest::newRow("empty destination") << "89501" << "" << "" << "0.0 miles" << "" << none;
    QTest::newRow("empty source")
        << "" << "89501" << "" << "0.0 miles" << ""
        << "Please select two valid zip codes before performing distance calculations";
    QTest::newRow("unknown destination") << "89501" << "99999" << "" << "0.0 miles" << ""
                                         << "No coordinates on file for zip code 99999";
    QTest::newRow("letters in the source") << "abcde" << "89501" << "" << "0.0 miles" << ""
                                           << "No coordinates on file for zip code abcde";
    QTest::newRow("blanks around the codes") << " 89501 " << "89502  " << "" << geo::formatMiles(miles)
                                             << geo::formatBearing(bearing, geo::compassPoint(bearing)) << none;
    // compute types 89501 before 8950 for this row, so a lookup from the full code must not leave
    // coordinates behind.
    QTest::newRow("source cut short after a lookup") << "8950" << "89502" << "" << "0.0 miles" << ""
                                                     << "No coordinates on file for zip code 8950";
    QTest::newRow("military ZIP without coordinates") << "89501" << "09002" << "" << "0.0 miles" << ""
                                                      << "No coordinates on file for zip code 09002";
    // A radius that is text or negative gives no list and no message.
    QTest::newRow("radius text") << "89501" << "" << "ten" << "0.0 miles" << "" << none;
    QTest::newRow("negative radius") << "89501" << "" << "-5" << "0.0 miles" << "" << none;
    // Once a radius is set, an unknown or coordinate-less source gives its own message and leaves
    // the distance label empty.
    QTest::newRow("unknown source, radius set") << "99999" << "89501" << "10" << "" << ""
                                                << "There is no information on file for this Zip Code.";
    QTest::newRow("military source, radius set") << "09002" << "" << "10" << "" << ""
                                                 << "There is no information on file for this Zip Code.";
    QTest::newRow("radius too large") << "89501" << "" << "1e999" << "" << "" << "The search radius is too large.";
}

void TestDistance::compute()
{
    QFETCH(QString, source);
    QFETCH(QString, dest);
    QFETCH(QString, radius);
    QFETCH(QString, distance);
    QFETCH(QString, direction);
    QFETCH(QString, message);

    QVERIFY(openWindow());
    // Only this row types the full code first. Retyping the source then clears it down to 8950.
    if (QTest::currentDataTag() == QByteArray("source cut short after a lookup"))
        type("txtSource", "89501");
    type("txtSource", source);
    type("txtDest", dest);
    type("txtRadius", radius);
    // Messages from the lookups made while typing are cleared, so only the Compute outcome is
    // compared.
    gui::messages().clearShown();
    QTest::mouseClick(child<QPushButton>("cmdCompute"), Qt::LeftButton);

    QCOMPARE(child<QLabel>("lblDistance")->text(), distance);
    QCOMPARE(child<QLabel>("lblDirection")->text(), direction);
    // An empty message column means nothing may be shown.
    QCOMPARE(shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    // None of these lists anything, and the window stays usable.
    QCOMPARE(listEntries().size(), 0);
    QCOMPARE(child<QLabel>("lblTotRadius")->text(), QString());
    QVERIFY(!child<QPushButton>("cmdExport")->isEnabled());
    QVERIFY(child<QPushButton>("cmdCompute")->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

void TestDistance::sourceFilesRecentZip()
{
    QVERIFY(openWindow());
    type("txtSource", "10001");
    // Typing the source looks up its place, makes it the current ZIP code and puts it first on the
    // File menu's recent list.
    QCOMPARE(child<QLabel>("lblSource")->text(), QStringLiteral("New York, NY"));
    QCOMPARE(gui::ctx().state.CurrentZip, QStringLiteral("10001"));
    QCOMPARE(gui::mainWindow()->findChild<QAction*>("mnuFileMRU0")->text(), QStringLiteral("10001"));

    // The destination is looked up but not filed.
    type("txtDest", "89501");
    QCOMPARE(child<QLabel>("lblDest")->text(), QStringLiteral("Reno, NV"));
    // CurrentZip still holds the source code after the destination lookup.
    QCOMPARE(gui::ctx().state.CurrentZip, QStringLiteral("10001"));
    type("txtDest", "8950");
    // An incomplete code clears the place label.
    QCOMPARE(child<QLabel>("lblDest")->text(), QString());
}

void TestDistance::courseOnCompass()
{
    QVERIFY(openWindow());
    auto* compass = child<QLabel>("dPic");
    // The compass picture before any computation serves as the reference for the plain drawing.
    const QImage plain = compass->pixmap().toImage();
    QVERIFY(!plain.isNull());

    type("txtSource", "89501");
    type("txtDest", "10001");
    QTest::mouseClick(child<QPushButton>("cmdCompute"), Qt::LeftButton);
    // Reno to New York must read as a bearing ending in " E", and the compass picture must change
    // from the plain one.
    QVERIFY(child<QLabel>("lblDirection")->text().endsWith(" E"));
    QVERIFY(compass->pixmap().toImage() != plain);

    // The same ZIP code redraws the plain compass.
    type("txtDest", "89501");
    QTest::mouseClick(child<QPushButton>("cmdCompute"), Qt::LeftButton);
    // A zero-length course draws a picture identical to the plain one, compared pixel for pixel.
    QCOMPARE(compass->pixmap().toImage(), plain);
}

void TestDistance::radiusListAndExport()
{
    QVERIFY(openWindow());
    type("txtSource", "89501");
    type("txtRadius", "15");
    QTest::mouseClick(child<QPushButton>("cmdCompute"), Qt::LeftButton);

    const QStringList list = listEntries();
    QVERIFY(list.size() > 1);
    // The source lists itself first at distance 0000.00.
    QCOMPARE(list.first(), QStringLiteral("0000.00 89501 Reno"));
    // Entries start with a zero-padded distance, so string order matches distance order: "0012.50"
    // sorts before "0100.00".
    for (qsizetype i = 1; i < list.size(); ++i)
        QVERIFY(list[i - 1] <= list[i]);
    // The count label is the entry count plus " found", for example "25 found".
    QCOMPARE(child<QLabel>("lblTotRadius")->text(), QString::number(list.size()) + " found");
    QVERIFY(child<QPushButton>("cmdExport")->isEnabled());
    // With no destination, the distance label stays at "0.0 miles".
    QCOMPARE(child<QLabel>("lblDistance")->text(), QStringLiteral("0.0 miles"));

    // The list stays paired with the ZIP code it was found for.
    type("txtSource", "10001");

    const QString csv = m_env.tempPath() + "near.csv";
    const QString txt = m_env.tempPath() + "near.txt";
    // Only the file name differs between the two rounds, and the CSV gets a heading while the text
    // file does not.
    for (const QString& path : {csv, txt}) {
        gui::messages().clearShown();
        gui::fileDialog().setNextFileName(path);
        QTest::mouseClick(child<QPushButton>("cmdExport"), Qt::LeftButton);
        QTRY_COMPARE(shownTexts(), QStringList{"Export completed successfully"});
        QCOMPARE(gui::fileDialog().shownTitles().last(), QStringLiteral("vellZip Manager - Select Export File"));
        QCOMPARE(gui::mainWindow()->resultsText(), QString());
        QVERIFY(child<QPushButton>("cmdCompute")->isEnabled());
    }
    const QList<QByteArray> csvLines = readAll(csv).split('\n');
    // The CSV has one heading, one line per entry and an empty piece after the last newline.
    QCOMPARE(csvLines.size(), 1 + list.size() + 1);
    // Each CSV line repeats the source's code, city and state, then the found code's, then the
    // distance.
    QCOMPARE(csvLines.at(1), QByteArray("\"89501\",\"Reno\",\"NV\",\"89501\",\"Reno\",\"NV\",\"0000.00\"\r"));
    const QList<QByteArray> txtLines = readAll(txt).split('\n');
    // The text file has no heading, and each line is 122 bytes before its \n.
    QCOMPARE(txtLines.size(), list.size() + 1);
    for (qsizetype i = 0; i < list.size(); ++i)
        QCOMPARE(txtLines.at(i).size(), 122);

    // An existing file is kept when the user declines to overwrite it.
    const QByteArray before = readAll(csv);
    gui::messages().clearShown();
    // The queued Cancel answers the overwrite question, so the export stops before writing.
    gui::messages().setNextAnswer(msganswer::Cancel);
    gui::fileDialog().setNextFileName(csv);
    QTest::mouseClick(child<QPushButton>("cmdExport"), Qt::LeftButton);
    // The question is the only message. No success message follows.
    QCOMPARE(shownTexts(), QStringList{"Overwrite Existing File?"});
    QCOMPARE(readAll(csv), before);

    // Esc or Ctrl+Break during the export stops it after the line being written; the window is
    // usable again. The export is held before its first line while the key is pressed.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Escape, Qt::KeyboardModifiers(Qt::NoModifier)},
                                         std::pair{Qt::Key_Pause, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        gui::messages().clearShown();
        // near.txt exists from the first round, which is why the overwrite question precedes the
        // stop message below.
        gui::fileDialog().setNextFileName(txt);
        // Rows kept in memory would answer at once: the export is made to read the file.
        QVERIFY(DatabaseLock::touch(gui::ctx().connections.ZipDB->path()));
        // The lock is taken before Export is clicked, so the export waits before writing its first
        // line.
        DatabaseLock lock(DatabaseLock::workgroupOf(gui::ctx().connections.ZipDB->path()));
        QVERIFY(lock.held());
        QTest::mouseClick(child<QPushButton>("cmdExport"), Qt::LeftButton);
        // Compute is disabled while the export runs.
        QVERIFY(!child<QPushButton>("cmdCompute")->isEnabled());
        // The window stays responsive while the export runs.
        QCoreApplication::processEvents();
        QTest::keyClick(m_window, key, modifiers);
        // The lock is released only after the key press, so the stop request is already pending
        // when the export resumes.
        lock.release();
        QTRY_COMPARE(shownTexts(), (QStringList{"Overwrite Existing File?", "Export Terminated by User."}));
        // Two pieces remain: the one line written and the empty piece after it.
        QCOMPARE(readAll(txt).split('\n').size(), 2);
        QVERIFY(child<QPushButton>("cmdCompute")->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(gui::mainWindow()->resultsText(), QString());
    }

    // A file that cannot be written: the warning, and no success.
    gui::messages().clearShown();
    // The missing folder is not created, so opening the output file fails.
    gui::fileDialog().setNextFileName(m_env.tempPath() + "missing/near.csv");
    QTest::mouseClick(child<QPushButton>("cmdExport"), Qt::LeftButton);
    // Waits for exactly one message. Only the path and the CRLF that begins it are checked.
    QTRY_COMPARE(gui::messages().shown().size(), 1);
    QVERIFY(shownTexts().first().startsWith("Error opening file " + m_env.tempPath() + "missing/near.csv\r\n"));
}

// Edit > Cut copies the focused box without emptying it; Edit > Paste replaces the focused box.
void TestDistance::editCommands()
{
    QVERIFY(openWindow());
    // The calculator must answer the main window's edit commands through ChildCommands.
    auto* commands = dynamic_cast<gui::ChildCommands*>(gui::mainWindow()->activeChild());
    QVERIFY(commands);
    auto* source = child<QLineEdit>("txtSource");
    auto* dest = child<QLineEdit>("txtDest");
    type("txtSource", "89502");

    QApplication::setActiveWindow(gui::mainWindow());
    source->setFocus();
    // Focus changes can arrive after setFocus returns, so each is waited for before the command
    // runs.
    QTRY_COMPARE(QApplication::focusWidget(), source);
    QVERIFY(commands->fCut());
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("89502"));
    // Cut copies the text but leaves the box unchanged.
    QCOMPARE(source->text(), QStringLiteral("89502"));

    dest->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), dest);
    QVERIFY(commands->fPaste());
    QCOMPARE(dest->text(), QStringLiteral("89502"));
    // Pasting into the destination runs its place lookup as typing would.
    QCOMPARE(child<QLabel>("lblDest")->text(), QStringLiteral("Reno, NV"));
}

// The lookup button hands its box to the ZIP finder, which writes the chosen code into it.
void TestDistance::lookupThroughFinder()
{
    QVERIFY(openWindow());
    // cmdLookup_1 names the destination box as the finder's target and opens the finder.
    QTest::mouseClick(child<QPushButton>("cmdLookup_1"), Qt::LeftButton);
    QCOMPARE(gui::ctx().ZipLookupTarget, child<QLineEdit>("txtDest"));
    QWidget* finder = gui::mainWindow()->findChildWindow("frmZipFind");
    QVERIFY(finder);

    finder->findChild<QLineEdit*>("txtZip")->setText("89502");
    // Searching 89502 and choosing the first grid row lets OK write that code into the target box.
    QTest::mouseClick(finder->findChild<QPushButton*>("CmdZip"), Qt::LeftButton);
    auto* grid = finder->findChild<QTableView*>();
    QVERIFY(grid && grid->model()->rowCount() > 0);
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QTest::mouseClick(finder->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);

    QCOMPARE(child<QLineEdit>("txtDest")->text(), QStringLiteral("89502"));
    QCOMPARE(child<QLabel>("lblDest")->text(), QStringLiteral("Reno, NV"));
    // The finder closes after OK.
    QTRY_VERIFY(gui::mainWindow()->findChildWindow("frmZipFind") == nullptr);
}

// Options > Apply with a changed master path while a 100-mile export runs: Apply closes the
// window and reopens the connections; the export, reading through a connection of its own, stops
// with its message and keeps what it wrote, and the program goes on with the new database.
void TestDistance::optionsApplyDuringExport()
{
    QVERIFY(openWindow());
    type("txtSource", "10001");
    type("txtRadius", "100");
    QTest::mouseClick(child<QPushButton>("cmdCompute"), Qt::LeftButton);
    // More than 1000 codes lie within 100 miles of 10001 in the default data.
    const int found = listEntries().size();
    QVERIFY(found > 1000);

    const QString oldMaster = gui::ctx().connections.ZipDB->path();
    const QString folder = m_env.tempPath() + "moved/";
    QVERIFY(QDir().mkpath(folder));
    // Both files are copied from the master's folder into the new folder, so the changed path
    // points at a complete copy.
    for (const char* name : {"vellZipMaster.db", "Codex.mdw"})
        QVERIFY(QFile::copy(QFileInfo(oldMaster).path() + "/" + name, folder + name));

    // The export is held before it opens its connection until Apply is done.
    const QString csv = m_env.tempPath() + "apply.csv";
    // The same touch-and-lock pair as in radiusListAndExport holds the export while the options
    // are applied.
    QVERIFY(DatabaseLock::touch(oldMaster));
    DatabaseLock lock(DatabaseLock::workgroupOf(oldMaster));
    QVERIFY(lock.held());
    gui::messages().clearShown();
    gui::fileDialog().setNextFileName(csv);
    QTest::mouseClick(child<QPushButton>("cmdExport"), Qt::LeftButton);
    QVERIFY(!child<QPushButton>("cmdCompute")->isEnabled());

    // QPointer becomes null when the window is deleted, which is how its close is detected.
    QPointer<QWidget> window = m_window;
    // The handler is set up before the menu is triggered, so it can fill in and confirm the dialog
    // that the trigger opens.
    whenModal(this, "frmOptions", [&](QWidget* w) {
        // Text1_3 holds the master database path.
        w->findChild<QLineEdit*>("Text1_3")->setText(folder + "vellZipMaster.db");
        QTest::mouseClick(w->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    });
    gui::mainWindow()->findChild<QAction*>("mnuToolsOptions")->trigger();
    QTRY_VERIFY(window.isNull());
    // Apply closed the window, so cleanup must not click its Cancel.
    m_window = nullptr;
    // The shared connection already points at the copy before the export is released.
    QCOMPARE(gui::ctx().connections.ZipDB->path(), folder + "vellZipMaster.db");
    // Released only after Apply, so the running export meets the change.
    lock.release();

    QTRY_COMPARE(shownTexts(), QStringList{"Export Terminated by User."});
    const QList<QByteArray> lines = readAll(csv).split('\n');
    // Three pieces remain: the heading, one row and the empty piece after it.
    QCOMPARE(lines.size(), 1 + 1 + 1);
    // The row written is the source itself, the first entry of the list.
    QVERIFY(lines.at(1).startsWith("\"10001\",\"New York\",\"NY\",\"10001\""));
    QCOMPARE(gui::mainWindow()->resultsText(), QString());

    // The program goes on: a new calculator lists and exports through the new database.
    QVERIFY(openWindow());
    type("txtSource", "89501");
    type("txtRadius", "15");
    QTest::mouseClick(child<QPushButton>("cmdCompute"), Qt::LeftButton);
    QVERIFY(listEntries().size() > 1);
    gui::fileDialog().setNextFileName(m_env.tempPath() + "after.txt");
    QTest::mouseClick(child<QPushButton>("cmdExport"), Qt::LeftButton);
    QTRY_COMPARE(shownTexts(), QStringList{"Export completed successfully"});
    // The text file holds one line per entry and no heading, so the newline count equals the entry
    // count.
    QCOMPARE(readAll(m_env.tempPath() + "after.txt").count('\n'), listEntries().size());
}

// The program closed while an export runs (the last test: the main window goes): nothing is
// shown, and the file still ends as a cancelled export leaves it.
void TestDistance::programEndsDuringExport()
{
    QVERIFY(openWindow());
    type("txtSource", "89501");
    type("txtRadius", "15");
    QTest::mouseClick(child<QPushButton>("cmdCompute"), Qt::LeftButton);
    QVERIFY(listEntries().size() > 1);

    const QString txt = m_env.tempPath() + "closing.txt";
    // The same touch-and-lock pair holds the export before its first line while the program
    // closes.
    QVERIFY(DatabaseLock::touch(gui::ctx().connections.ZipDB->path()));
    DatabaseLock lock(DatabaseLock::workgroupOf(gui::ctx().connections.ZipDB->path()));
    QVERIFY(lock.held());
    gui::fileDialog().setNextFileName(txt);
    QTest::mouseClick(child<QPushButton>("cmdExport"), Qt::LeftButton);
    QVERIFY(!child<QPushButton>("cmdCompute")->isEnabled());

    QPointer<gui::frmMain> main = gui::mainWindow();
    // Closing the main window ends the calculator with it. m_window is cleared so that cleanup
    // does nothing.
    main->close();
    QTRY_VERIFY(main.isNull());
    m_window = nullptr;
    lock.release();
    // The file appears only after the lock is released, so its existence is waited for.
    QTRY_VERIFY(QFile::exists(txt));
    // One line and the empty piece after it, as a stopped export leaves the file.
    QCOMPARE(readAll(txt).split('\n').size(), 2);
    // The pause gives a late message time to be recorded before the empty list is compared.
    QTest::qWait(100);
    QCOMPARE(shownTexts(), QStringList{});
}

QTEST_MAIN(TestDistance)
#include "tst_distance.moc"
