/*
 * Drives the export wizard of the running main window on the default data through its menu items,
 * widgets and keys, then checks widget state, the messages recorded by the message service and the
 * bytes of the files written. Each test opens a wizard with openFromMenu, which stores it in
 * m_window so that child<T> searches it, and cleanup cancels any wizard left open. File names are
 * queued with the file dialog service before clicking the button that asks for one. Export results
 * are awaited with QTRY_ macros, since the Export button stays disabled after the click returns.
 */
#include "DatabaseLock.h"
#include "GuiTestSupport.h"
#include "TestEnv.h"
#include "TestFiles.h"

#include "gui/app/AppContext.h"
#include "gui/app/ChildCommands.h"
#include "gui/app/FileDialogService.h"
#include "gui/app/MessageService.h"
#include "gui/app/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>

using namespace vz;

namespace {

// Collects the text of each message recorded as shown since the last clearShown, in order, so a
// test can compare all of them in one step.
QStringList shownTexts()
{
    QStringList texts;
    for (const auto& m : gui::messages().shown())
        texts.append(m.text);
    return texts;
}

} // namespace

// The export wizard in the running program on the default data, driven as a person does.
class TestExportWiz : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every test. It fails at once when the default data directory was not built,
    // then starts the program on it and requires the master database to be open.
    void initTestCase();
    // Runs after each test function, a failed one too, so a wizard left open cannot carry into the
    // next test.
    void cleanup();
    void opensFromTheFileMenu();
    void tabsAndChecks();
    void exportSelectionAndOptions();
    void escStopsTheExport();

private:
    // Returns null when the File Export item is missing or disabled, or when the active child is
    // not a wizard.
    QWidget* openFromMenu();
    void chooseTable(const QString& table);
    void tickOnly(const QStringList& names);
    // Dereferences m_window, so it may be called only after a wizard has been opened.
    template <typename T> T* child(const char* name) { return m_window->findChild<T*>(QLatin1String(name)); }

    // Supplies the temporary folder that every export and option file is written to.
    TestEnv m_env;
    // The wizard under test. It is set by openFromMenu or by the File Open step and reset to null
    // by cleanup.
    QWidget* m_window = nullptr;
};

void TestExportWiz::initTestCase()
{
    QVERIFY2(!TestEnv::defaultDataDir().isEmpty(), "default data not built");
    QVERIFY(startOnDefaultData());
    QVERIFY(gui::ctx().state.MasterDbOpened);
}

void TestExportWiz::cleanup()
{
    // The wizard is looked up again after each cancel, so any number of open wizards are closed
    // one by one until no window named frmExportWiz is left.
    for (QWidget* w = gui::mainWindow()->findChildWindow("frmExportWiz"); w;
         w = gui::mainWindow()->findChildWindow("frmExportWiz")) {
        QTest::mouseClick(w->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
        // Closing can finish after the click returns. Without this wait the next round would find
        // the same window and click its Cancel again.
        QTRY_VERIFY(gui::mainWindow()->findChildWindow("frmExportWiz") != w);
    }
    m_window = nullptr;
}

QWidget* TestExportWiz::openFromMenu()
{
    auto* item = gui::mainWindow()->findChild<QAction*>("mnuFileExport");
    if (!item || !item->isEnabled())
        return nullptr;
    // Triggering the action makes the wizard the active child. Messages recorded before that point
    // are cleared, so each test starts with an empty list.
    item->trigger();
    m_window = gui::mainWindow()->activeChild();
    gui::messages().clearShown();
    return m_window && m_window->objectName() == "frmExportWiz" ? m_window : nullptr;
}

void TestExportWiz::chooseTable(const QString& table)
{
    auto* combo = child<QComboBox>("Combo1");
    const int i = combo->findText(table);
    // Fails when the table is not listed, because findText returns -1. A failed QVERIFY returns
    // from this helper only.
    QVERIFY(i >= 0);
    combo->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice. Emitting
    // it by hand runs the same handler a mouse pick would, and that handler lists the table's
    // columns.
    emit combo->activated(i);
}

void TestExportWiz::tickOnly(const QStringList& names)
{
    auto* list = child<QListWidget>("List1");
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        // Every item is set explicitly, so the result does not depend on earlier ticks. Each
        // change the wizard sees rebuilds the query, as the checks after tickOnly show.
        item->setCheckState(names.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
    }
}

void TestExportWiz::opensFromTheFileMenu()
{
    QVERIFY(openFromMenu());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("vellZip Manager - Export Wizard"));
    auto* combo = child<QComboBox>("Combo1");
    QStringList tables;
    for (int i = 0; i < combo->count(); ++i)
        tables << combo->itemText(i);
    QVERIFY(tables.contains("ZipPro"));
    // Master and State must not be offered as tables. The name is passed as the failure message.
    for (const char* left : {"Master", "State"})
        QVERIFY2(!tables.contains(left), left);
    // No table is chosen when the wizard opens.
    QCOMPARE(combo->currentText(), QString());
    QVERIFY(child<QRadioButton>("optComma")->isChecked());
    QVERIFY(child<QCheckBox>("chkIncludeFieldNames")->isChecked());

    // Choosing a table lists its columns, all ticked, and builds the query from them.
    chooseTable("ZipPro");
    auto* list = child<QListWidget>("List1");
    // ZipPro has 14 columns, listed in table order starting with ZipCode.
    QCOMPARE(list->count(), 14);
    QCOMPARE(list->item(0)->text(), QStringLiteral("ZipCode"));
    for (int i = 0; i < list->count(); ++i)
        QCOMPARE(list->item(i)->checkState(), Qt::Checked);
    QVERIFY(child<QPlainTextEdit>("txtSQL")->toPlainText().startsWith("Select [ZipCode], [CityName], "));
    QVERIFY(shownTexts().isEmpty());

    // Unticking the last field warns, and the query is still rebuilt.
    tickOnly({"State"});
    QCOMPARE(child<QPlainTextEdit>("txtSQL")->toPlainText(), QStringLiteral("Select [State] from [ZipPro]"));
    QVERIFY(shownTexts().isEmpty());
    // Index 5 holds State here, the only ticked field. Unticking it leaves no field ticked, which
    // brings the warning.
    list->item(5)->setCheckState(Qt::Unchecked);
    QCOMPARE(shownTexts(), QStringList{"You must select at least one field to export."});
    // With no field ticked, the field list is empty and the two spaces around it remain.
    QCOMPARE(child<QPlainTextEdit>("txtSQL")->toPlainText(), QStringLiteral("Select  from [ZipPro]"));
}

void TestExportWiz::tabsAndChecks()
{
    QVERIFY(openFromMenu());
    auto* tabs = child<QTabBar>("tbsOptions");
    // Tab 1 is titled SQL, and tab 2 carries a tooltip and the data key FLDS.
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(1), QStringLiteral("SQL"));
    QCOMPARE(tabs->tabToolTip(2), QStringLiteral("Select Fields to Export"));
    QCOMPARE(tabs->tabData(2).toString(), QStringLiteral("FLDS"));

    // Ctrl+Tab goes to the next tab and from the last back to the first; only the chosen
    // panel shows.
    QApplication::setActiveWindow(gui::mainWindow());
    // Focus is put in a box of the wizard so that Ctrl+Tab is sent where a person's key press
    // would go.
    child<QLineEdit>("txtExport")->setFocus();
    // Starting from tab 0, three presses visit 1, then 2, then wrap back to 0.
    for (int expected : {1, 2, 0}) {
        // The key goes to the focused widget, or to the wizard when nothing has focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_window, Qt::Key_Tab,
                        Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), expected);
        for (int i = 0; i < 3; ++i) {
            auto* panel = child<QWidget>(qPrintable(QStringLiteral("picOptions_%1").arg(i)));
            // Panels are named picOptions_0 to picOptions_2, and only the one matching the current
            // tab is both visible and enabled.
            QCOMPARE(panel->isVisible(), i == expected);
            QCOMPARE(panel->isEnabled(), i == expected);
        }
    }
    // The key presses must not move activation away from the wizard.
    QCOMPARE(gui::mainWindow()->activeChild(), m_window);

    // Fixed-length fields take no heading line.
    QTest::mouseClick(child<QRadioButton>("optText"), Qt::LeftButton);
    QVERIFY(!child<QCheckBox>("chkIncludeFieldNames")->isChecked());
    // Fixed-length output unticks and disables the field-names box. Choosing comma again
    // re-enables it.
    QVERIFY(!child<QCheckBox>("chkIncludeFieldNames")->isEnabled());
    QTest::mouseClick(child<QRadioButton>("optComma"), Qt::LeftButton);
    QVERIFY(child<QCheckBox>("chkIncludeFieldNames")->isEnabled());

    // An export needs a table and a file; each check brings the first tab back.
    tabs->setCurrentIndex(2);
    QTest::mouseClick(child<QPushButton>("cmdExport"), Qt::LeftButton);
    QCOMPARE(shownTexts(), QStringList{"You must select a database table to export."});
    QCOMPARE(tabs->currentIndex(), 0);
    chooseTable("ZipPro");
    // Choosing the table is done first, so the second click fails only on the missing file name.
    gui::messages().clearShown();
    tabs->setCurrentIndex(1);
    QTest::mouseClick(child<QPushButton>("cmdExport"), Qt::LeftButton);
    QCOMPARE(shownTexts(), QStringList{"You must select a file to export data to."});
    QCOMPARE(tabs->currentIndex(), 0);

    // Test SQL: a sound query, then one with a wrong column and the engine's listing.
    gui::messages().clearShown();
    tabs->setCurrentIndex(1);
    // The generated query gives "No Errors Found". The edited query then gives the error listing,
    // so two messages are recorded in that order.
    QTest::mouseClick(child<QPushButton>("cmdTestSQL"), Qt::LeftButton);
    child<QPlainTextEdit>("txtSQL")->setPlainText("Select [Nope] from [ZipPro]");
    QTest::mouseClick(child<QPushButton>("cmdTestSQL"), Qt::LeftButton);
    QCOMPARE(shownTexts().size(), 2);
    QCOMPARE(shownTexts().at(0), QStringLiteral("No Errors Found"));
    // The listing is one text with CRLF line ends and right-aligned labels.
    QCOMPARE(shownTexts().at(1), QStringLiteral("Error Detected\r\n      SQLState = 42000\r\n   NativeError = -1\r\n"
                                                "   Description = no such column: Nope\r\n"));
    // The busy cursor must be restored after each test run.
    QVERIFY(!QApplication::overrideCursor());
}

void TestExportWiz::exportSelectionAndOptions()
{
    QVERIFY(openFromMenu());
    chooseTable("ZipPro");
    tickOnly({"ZipCode", "State", "Latitude"});
    QCOMPARE(child<QPlainTextEdit>("txtSQL")->toPlainText(),
             QStringLiteral("Select [ZipCode], [State], [Latitude] from [ZipPro]"));
    // The row count comes from the connection directly. value_or(0) turns a failed count into 0,
    // which fails the next check.
    const qint64 rows = gui::ctx().connections.ZipDB->count("Select * from ZipPro").value_or(0);
    QVERIFY(rows > 40000);

    // Browse puts the chosen name in the box; Export writes it.
    const QString csv = m_env.tempPath() + "zip.csv";
    // The name is queued before Browse, so the dialog returns it without user input.
    gui::fileDialog().setNextFileName(csv);
    QTest::mouseClick(child<QPushButton>("cmdBrowse"), Qt::LeftButton);
    QCOMPARE(gui::fileDialog().shownTitles().last(), QStringLiteral("vellZip Manager - Select Export File"));
    QCOMPARE(child<QLineEdit>("txtExport")->text(), csv);
    QTest::mouseClick(child<QPushButton>("cmdExport"), Qt::LeftButton);
    // The button is disabled when the click returns, so the export is still running at this point.
    QVERIFY(!child<QPushButton>("cmdExport")->isEnabled());
    QTRY_COMPARE(shownTexts(), QStringList{"Export completed successfully"});
    QVERIFY(child<QPushButton>("cmdExport")->isEnabled());
    QCOMPARE(gui::mainWindow()->resultsText(), QString());
    QVERIFY(!QApplication::overrideCursor());
    QList<QByteArray> lines = readAll(csv).split('\n');
    // Splitting on \n gives one heading, one piece per row and an empty piece after the final
    // newline: r rows give r+2 pieces.
    QCOMPARE(lines.size(), rows + 2);
    // Each piece ends in \r because lines end with CRLF and only \n was split on.
    QCOMPARE(lines.first(), QByteArray("\"ZipCode\",\"State\",\"Latitude\"\r"));
    // A line holds a quoted five-digit code, a quoted two-letter state and an unquoted latitude,
    // which may be empty or negative.
    const QRegularExpression csvLine(R"(^"\d{5}","[A-Z]{2}",(-?\d+(\.\d+)?)?\r$)");
    // Every 997th row is checked to keep the loop short: 40000 rows would give 41 checks, at rows
    // 1, 998 and so on up to 39881.
    for (int i = 1; i <= rows; i += 997)
        QVERIFY2(csvLine.match(QString::fromLatin1(lines.at(i))).hasMatch(), lines.at(i).constData());

    // Fixed-length: 5 + 2 + 24 characters a line, no heading.
    const QString txt = m_env.tempPath() + "zip.txt";
    QTest::mouseClick(child<QRadioButton>("optText"), Qt::LeftButton);
    child<QLineEdit>("txtExport")->setText(txt);
    gui::messages().clearShown();
    QTest::mouseClick(child<QPushButton>("cmdExport"), Qt::LeftButton);
    QTRY_COMPARE(shownTexts(), QStringList{"Export completed successfully"});
    QVERIFY(!child<QCheckBox>("chkIncludeFieldNames")->isEnabled());
    lines = readAll(txt).split('\n');
    // There is no heading line, so r rows give r+1 pieces.
    QCOMPARE(lines.size(), rows + 1);
    for (int i = 0; i < rows; i += 997)
        QCOMPARE(lines.at(i).size(), 5 + 2 + 24 + 1);

    // Save Options writes the settings; File Open of the file opens a new wizard showing them.
    const QString options = m_env.tempPath() + "zip.exp";
    gui::messages().clearShown();
    gui::fileDialog().setNextFileName(options);
    QTest::mouseClick(child<QPushButton>("cmdSaveOption"), Qt::LeftButton);
    QCOMPARE(gui::fileDialog().shownTitles().last(), QStringLiteral("vellZip Manager - Save Export Options"));
    QCOMPARE(shownTexts(), QStringList{"Options Saved."});
    // The file holds CRLF-terminated key=value lines and ends with a blank line. It records the
    // last path typed and Text as the type.
    QCOMPARE(readAll(options), "TableName=ZipPro\r\nExportFileName=" + txt.toLatin1() +
                                   "\r\nFileType=Text\r\nFields=ZipCode,State,Latitude\r\n\r\n");
    // Closing the wizard here means the one found next can only have been created by File Open.
    cleanup();

    gui::fileDialog().setNextFileName(options);
    gui::mainWindow()->findChild<QAction*>("mnuFileOpen")->trigger();
    // File Open does not go through openFromMenu, so m_window is set here for child<T>.
    m_window = gui::mainWindow()->findChildWindow("frmExportWiz");
    QVERIFY(m_window);
    QCOMPARE(child<QComboBox>("Combo1")->currentText(), QStringLiteral("ZipPro"));
    QCOMPARE(child<QLineEdit>("txtExport")->text(), txt);
    QVERIFY(child<QRadioButton>("optText")->isChecked());
    QVERIFY(!child<QCheckBox>("chkIncludeFieldNames")->isChecked());
    QVERIFY(!child<QCheckBox>("chkIncludeFieldNames")->isEnabled());
    // All 14 columns are listed again, while the query is rebuilt from the three saved fields.
    QCOMPARE(child<QListWidget>("List1")->count(), 14);
    QCOMPARE(child<QPlainTextEdit>("txtSQL")->toPlainText(),
             QStringLiteral("Select [ZipCode], [State], [Latitude] from [ZipPro]"));

    // File Save through the main window saves the options of the active wizard.
    const QString again = m_env.tempPath() + "again.exp";
    gui::messages().clearShown();
    gui::fileDialog().setNextFileName(again);
    // The main window's File Save reaches the active wizard, which asks for a file name and writes
    // its options there.
    gui::mainWindow()->findChild<QAction*>("mnuFileSave")->trigger();
    QCOMPARE(shownTexts(), QStringList{"Options Saved."});
    // Saving unchanged options gives byte-identical files.
    QCOMPARE(readAll(again), readAll(options));

    // A corrupted file changes nothing.
    QFile bad(m_env.tempPath() + "bad.exp");
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // The FieldHeadings value written here makes the loader report the file as corrupted.
    bad.write("TableName=ZipPro\r\nFieldHeadings=2\r\n\r\n");
    bad.close();
    gui::messages().clearShown();
    gui::fileDialog().setNextFileName(bad.fileName());
    QTest::mouseClick(child<QPushButton>("cmdLoadOption"), Qt::LeftButton);
    QCOMPARE(shownTexts(),
             QStringList{"This Option file has been corrupted and is no longer usable.\r\nPlease delete it."});
    // After the rejected load the earlier text mode and path are still in place.
    QVERIFY(child<QRadioButton>("optText")->isChecked());
    QCOMPARE(child<QLineEdit>("txtExport")->text(), txt);
}

void TestExportWiz::escStopsTheExport()
{
    QVERIFY(openFromMenu());
    chooseTable("ZipPro");
    const QString csv = m_env.tempPath() + "stopped.csv";
    // The path is typed directly, so no file dialog is involved.
    child<QLineEdit>("txtExport")->setText(csv);
    // The export is held before its first row while the key is pressed.
    DatabaseLock lock(DatabaseLock::workgroupOf(gui::ctx().connections.ZipDB->path()));
    QVERIFY(lock.held());
    QTest::mouseClick(child<QPushButton>("cmdExport"), Qt::LeftButton);
    // The table choice is disabled while the export runs.
    QVERIFY(!child<QComboBox>("Combo1")->isEnabled());
    // Lets the export start and reach the held point before the key is sent.
    QCoreApplication::processEvents();
    QTest::keyClick(m_window, Qt::Key_Escape);
    // The lock is released only after the key press, so the stop request is already pending when
    // the export writes rows.
    lock.release();
    QTRY_COMPARE(shownTexts(), QStringList{"Export Terminated by User."});
    // The row being written when the key came is the last one.
    QCOMPARE(readAll(csv).split('\n').size(), 3);
    // Stopping re-enables the table choice and restores the cursor.
    QVERIFY(child<QComboBox>("Combo1")->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(TestExportWiz)
#include "tst_exportwiz.moc"
