/*
 * Drives the report windows of the running program through its main window on the default data:
 * the ZIP details report in the browser, the report list, the state wizard and the report viewer.
 * Each test opens windows with main-window commands, menus or clicks, then inspects them through
 * findChild on object names. Modal windows that would block the test, such as the state wizard and
 * the print preview, are answered by polling timers that start before the action that opens them.
 * Printing goes to PDF files through printDialogHook. Messages are read back from
 * gui::messages().shown(), and cleanup closes every child and clears that record so tests stay
 * independent.
 */
#include "DatabaseLock.h"
#include "GuiTestSupport.h"
#include "TestEnv.h"

#include "gui/app/AppContext.h"
#include "gui/app/AppRoutines.h"
#include "gui/app/MessageService.h"
#include "gui/app/Startup.h"
#include "gui/app/WindowRegistry.h"
#include "gui/app/frmMain.h"
#include "gui/reports/PrintDialogs.h"
#include "gui/reports/frmBuilding.h"
#include "gui/reports/frmReportList.h"
#include "gui/reports/frmRptBrowser.h"
#include "gui/reports/frmRptViewer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QMovie>
#include <QMdiArea>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWebEngineView>

#include <functional>

using namespace vz;

namespace {

// Returns the texts of the messages the message service has recorded, in order. Because cleanup
// clears the record after each test, a test sees only its own messages and can compare the whole
// sequence.
QStringList shownTexts()
{
    QStringList out;
    for (const auto& m : gui::messages().shown())
        out << m.text;
    return out;
}

// Returns the item texts in display order, so a test can check the order the wizard keeps in its
// included-state list.
QStringList listTexts(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Casts each of the main window's child windows to T and keeps the matches in childWindows()
// order. Callers use value(0), which gives null when no window of that class is open.
template <typename T> QList<T*> openWindows()
{
    QList<T*> out;
    for (QWidget* w : gui::mainWindow()->childWindows())
        if (auto* t = qobject_cast<T*>(w))
            out << t;
    return out;
}

} // namespace

// The report windows driven through the real main window on the default data.
class TestReportWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void findShowsDetailsReport();
    void browserOwnsItsFile();
    void browserPrintsAndSaves();
    void waitWindow();
    void reportListMessagesAndProduction();
    void viewerCancelCloses();
    void viewerLimitsToChosenStatesAndPrints();
    void viewerWithoutStateLimit();
    void menusOpenReports();
    void viewerBadDefinition_data();
    void viewerBadDefinition();
    void viewerClosedWhileBuilding();
    void reportDataRunsNoScript();

private:
    /// When the state window shows, fn acts on it (fn must close it).
    void answerWizard(std::function<void(QDialog*)> fn);
    // Arms the wizard answer before openChild, because the state window comes up while the viewer
    // opens and the polling timer must already be running to answer it. Returns null when the
    // opened child is not a frmRptViewer.
    gui::frmRptViewer* openViewer(const QString& reportFile, std::function<void(QDialog*)> fn);

    // Provides tempPath() for the PDFs and saved pages the tests write.
    TestEnv m_env;
};

// Fails at once when the default data directory is empty, then starts the program on that data and
// requires the master database to be open before any test runs.
void TestReportWindows::initTestCase()
{
    QVERIFY2(!TestEnv::defaultDataDir().isEmpty(), "default data not built");
    QVERIFY(startOnDefaultData());
    QVERIFY(gui::ctx().state.MasterDbOpened);
    gui::mainWindow()->resize(1100, 800);
}

// Runs after every test. processEvents lets pending close handling and deferred deletions finish
// before the record is cleared, so messages raised while windows close do not reach the next test.
void TestReportWindows::cleanup()
{
    gui::CloseAllChildren();
    QCoreApplication::processEvents();
    gui::messages().clearShown();
}

void TestReportWindows::answerWizard(std::function<void(QDialog*)> fn)
{
    // Polls every 10 ms because the wizard is modal: the call that opens it does not return until
    // it closes, so the answer has to come from the event loop the modal window runs. The timer is
    // parented to the test object and deletes itself once the wizard is found.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [timer, fn] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Other modal widgets, such as message boxes, are ignored and polling goes on; only a
        // dialog named frmRptWiz ends it.
        if (!dialog || dialog->objectName() != "frmRptWiz")
            return;
        // Stopping before fn runs keeps a later tick from calling fn a second time while fn's
        // clicks process nested events.
        timer->stop();
        timer->deleteLater();
        fn(dialog);
    });
    timer->start(10);
}

gui::frmRptViewer* TestReportWindows::openViewer(const QString& reportFile, std::function<void(QDialog*)> fn)
{
    answerWizard(std::move(fn));
    return qobject_cast<gui::frmRptViewer*>(gui::mainWindow()->openChild("frmRptViewer", {{"ReportFile", reportFile}}));
}

// Two finds of 89101 open two browsers, one per find, while the combo keeps the code only once: it
// is at index 0 and the count is 1.
void TestReportWindows::findShowsDetailsReport()
{
    auto* combo = gui::mainWindow()->findChild<QComboBox*>("ZipCombo");
    auto* find = gui::mainWindow()->findChild<QPushButton*>("CmdFind");
    QVERIFY(combo && find);
    for (int i = 0; i < 2; ++i) {
        combo->setEditText("89101");
        QTest::mouseClick(find, Qt::LeftButton);
    }
    QCOMPARE(combo->findText("89101"), 0);
    QCOMPARE(combo->count(), 1);

    const auto browsers = openWindows<gui::frmRptBrowser>();
    QCOMPARE(browsers.size(), 2);
    gui::frmRptBrowser* browser = browsers.first();
    QCOMPARE(browser->windowTitle(), QString("vellZip Manager - Report Viewer"));
    // StartingAddress is the temporary file the report was written to. It must sit in the Reports
    // folder under appFolder, its name must start with "vell", and it must end with ".tmp".
    const QString file = browser->StartingAddress();
    QCOMPARE(QFileInfo(file).absolutePath() + "/", gui::ctx().appFolder + "Reports/");
    QVERIFY(QFileInfo(file).fileName().startsWith("vell") && file.endsWith(".tmp"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray html = f.readAll();
    QVERIFY(html.contains("<TITLE>ZIP Code Details</TITLE>"));
    QVERIFY(html.contains("ZIP Code 89101"));
    QVERIFY(html.contains("Las Vegas, NV"));
    QVERIFY(html.contains("Pacific Standard Time"));
    QVERIFY(html.contains("44134"));
    // When no '#' is left, every #Field# placeholder of the template was filled in.
    QVERIFY(!html.contains('#'));
    QVERIFY(html.endsWith("\r\n\r\n"));

    // The report shows as a web page, not as text.
    QTRY_COMPARE_WITH_TIMEOUT(browser->isBusy(), false, 30000);
    // The page title comes from the HTML <TITLE>, so a matching title shows the file was rendered
    // as HTML. The check waits for the page to finish loading.
    QTRY_COMPARE(browser->view()->title(), QString("ZIP Code Details"));
    QCOMPARE(shownTexts(), QStringList{});

    // A ZIP code not on file goes to the finder instead.
    combo->setEditText("Las Veg");
    QTest::mouseClick(find, Qt::LeftButton);
    QCOMPARE(gui::ctx().state.FindText, QString("Las Veg"));
    QCOMPARE(openWindows<gui::frmRptBrowser>().size(), 2);
}

// Two identical requests must produce two distinct temporary files. Closing one browser then
// deletes only its own file.
void TestReportWindows::browserOwnsItsFile()
{
    QVERIFY(gui::runCommand("GenerateReport", {{"zip", "89101"}, {"template", "timezone.htm"}}));
    QVERIFY(gui::runCommand("GenerateReport", {{"zip", "89101"}, {"template", "timezone.htm"}}));
    const auto browsers = openWindows<gui::frmRptBrowser>();
    QCOMPARE(browsers.size(), 2);
    const QString first = browsers[0]->StartingAddress();
    const QString second = browsers[1]->StartingAddress();
    QVERIFY(first != second);
    QVERIFY(QFile::exists(first) && QFile::exists(second));

    auto* toolbar = browsers[0]->findChild<QToolBar*>("tbToolBar");
    QVERIFY(toolbar);
    QStringList keys;
    for (QAction* a : toolbar->actions())
        keys << a->objectName();
    QCOMPARE(keys, (QStringList{"Back", "Forward", "Stop", "Refresh", "Home", "Print", "Preview"}));
    QCOMPARE(toolbar->findChild<QAction*>("Print")->toolTip(), QString("Print the Current Document"));
    QCOMPARE(toolbar->findChild<QAction*>("Preview")->toolTip(), QString("Preview the Current Document for Printing"));
    // A fresh browser has no history, so Back and Forward both start disabled.
    QVERIFY(!toolbar->findChild<QAction*>("Back")->isEnabled());
    QVERIFY(!toolbar->findChild<QAction*>("Forward")->isEnabled());
    QString filter;
    QVERIFY(browsers[0]->fGetFilter(filter));
    QCOMPARE(filter, QString("*"));

    QPointer<gui::frmRptBrowser> closing = browsers[0];
    // Closes the MDI subwindow that holds the browser, as a user would. The QPointer becomes null
    // once the browser is deleted, and only after that is the file checked.
    qobject_cast<QWidget*>(closing->parent())->close();
    QTRY_VERIFY(closing.isNull());
    QVERIFY(!QFile::exists(first));
    QVERIFY(QFile::exists(second));

    // Bad input: no file and no window.
    gui::messages().clearShown();
    // There are three bad requests: an unknown ZIP, an empty ZIP and a missing template.
    // runCommand returns true for each. Only the first two show a message; the missing template
    // shows none.
    QVERIFY(gui::runCommand("GenerateReport", {{"zip", "00000"}, {"template", "details.htm"}}));
    QVERIFY(gui::runCommand("GenerateReport", {{"zip", ""}, {"template", "details.htm"}}));
    QVERIFY(gui::runCommand("GenerateReport", {{"zip", "89101"}, {"template", "missing.htm"}}));
    QCOMPARE(shownTexts(), (QStringList{"There was no information on file for Zip code 00000.\r\n"
                                        "Please try another Zip code.",
                                        "Please enter a Zip code before producing a report!"}));
    QCOMPARE(openWindows<gui::frmRptBrowser>().size(), 1);
    // Exactly one .tmp file remains, the second browser's. None of the bad requests left a file
    // behind.
    QCOMPARE(QDir(gui::ctx().appFolder + "Reports").entryList({"*.tmp"}, QDir::Files).size(), 1);
}

void TestReportWindows::browserPrintsAndSaves()
{
    QVERIFY(gui::runCommand("GenerateReport", {{"zip", "89101"}, {"template", "demographics.htm"}}));
    auto* browser = openWindows<gui::frmRptBrowser>().value(0);
    QVERIFY(browser);
    QTRY_COMPARE_WITH_TIMEOUT(browser->view()->title(), QString("ZIP Code Demographics"), 30000);

    const QString pdf = m_env.tempPath() + "browser.pdf";
    // The hook stands in for the user's answer in the print dialog: it sends output to a PDF in
    // the temp folder and returns true to accept. It is reset right after the print so later
    // prints are not redirected.
    gui::printDialogHook() = [&pdf](QPrintDialog& dialog) {
        dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog.printer()->setOutputFileName(pdf);
        return true;
    };
    QVERIFY(browser->fPrint());
    gui::printDialogHook() = nullptr;
    QFile printed(pdf);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    QCOMPARE(printed.read(5), QByteArray("%PDF-"));

    // Going elsewhere enables Back; going back enables Forward.
    auto* toolbar = browser->findChild<QToolBar*>("tbToolBar");
    // Writes a second local page to navigate to, which gives the browser a history entry to go
    // Back from.
    QFile other(m_env.tempPath() + "other.htm");
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("<html><head><title>Other</title></head><body>other</body></html>");
    other.close();
    browser->view()->load(QUrl::fromLocalFile(other.fileName()));
    QTRY_COMPARE_WITH_TIMEOUT(browser->view()->title(), QString("Other"), 30000);
    QTRY_VERIFY(toolbar->findChild<QAction*>("Back")->isEnabled());
    QVERIFY(!toolbar->findChild<QAction*>("Forward")->isEnabled());
    toolbar->findChild<QAction*>("Back")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(browser->view()->title(), QString("ZIP Code Demographics"), 30000);
    QTRY_VERIFY(toolbar->findChild<QAction*>("Forward")->isEnabled());

    // Preview shows Qt's preview dialog with the page drawn in it.
    bool previewed = false;
    // fPrintPreview returns only after the modal preview closes, so a local timer polls for the
    // preview. It records whether the preview widget drew at least one page and then rejects the
    // preview to let the call return.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&previewed, &poll] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        poll.stop();
        previewed = preview->findChild<QPrintPreviewWidget*>()->pageCount() >= 1;
        preview->reject();
    });
    poll.start(10);
    QVERIFY(browser->fPrintPreview());
    QVERIFY(previewed);

    const QString saved = m_env.tempPath() + "saved.htm";
    // The file is checked by polling until its size is above zero, since fSave's returning is not
    // taken to mean the file is complete. The ZIP's figure 44134 must be in the saved page.
    QVERIFY(browser->fSave(saved));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(saved).size() > 0, 30000);
    QFile html(saved);
    QVERIFY(html.open(QIODevice::ReadOnly));
    QVERIFY(html.readAll().contains("44134"));
}

void TestReportWindows::waitWindow()
{
    // Builds the wait window directly rather than through the main window. After show, the loaded
    // flag is set, the label reads its two-line text and the animation is running.
    gui::frmBuilding building(gui::ctx());
    building.show();
    QVERIFY(building.bfrmBuildingLoaded);
    QCOMPARE(building.findChild<QLabel*>("Label1")->text(), QString("working...\r\nPlease Stand By"));
    QVERIFY(building.movie() && building.movie()->isValid());
    QCOMPARE(building.movie()->state(), QMovie::Running);
}

void TestReportWindows::reportListMessagesAndProduction()
{
    // Empties the current ZIP before the list opens, so the first OK below finds no ZIP code.
    gui::ctx().state.CurrentZip = "";
    auto* list = qobject_cast<gui::frmReportList*>(gui::mainWindow()->openChild("frmReportList"));
    QVERIFY(list);
    auto* view = list->findChild<QTreeWidget*>("ListView1");
    auto* zip = list->findChild<QLineEdit*>("txtZip");
    auto* ok = list->findChild<QPushButton*>("OKButton");
    QVERIFY(view && zip && ok);
    // Each row is built as "name|type|title" from the three columns. The standard report
    // ZipCodesByState must be listed before the custom details report.
    QStringList rows;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        rows << view->topLevelItem(i)->text(0) + "|" + view->topLevelItem(i)->text(1) + "|" +
                    view->topLevelItem(i)->text(2);
    QVERIFY2(rows.contains("ZipCodesByState|Std|ZipCodesByState"), qPrintable(rows.join(", ")));
    QVERIFY(rows.contains("details|Cust|ZIP Code Details"));
    QVERIFY(rows.indexOf("ZipCodesByState|Std|ZipCodesByState") < rows.indexOf("details|Cust|ZIP Code Details"));

    // The ZIP message comes before the report message.
    view->setCurrentItem(nullptr);
    view->clearSelection();
    QTest::mouseClick(ok, Qt::LeftButton);
    zip->setText("89101");
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(shownTexts(), (QStringList{"Please Select a Zip Code before producing a report.",
                                        "Please Select a Report to produce."}));

    const auto details = view->findItems("details", Qt::MatchExactly, 0);
    QCOMPARE(details.size(), 1);
    view->setCurrentItem(details.first());
    QTest::mouseClick(ok, Qt::LeftButton);
    // A custom report opens a browser, and the report list stays open beside it.
    QCOMPARE(openWindows<gui::frmRptBrowser>().size(), 1);
    QVERIFY(gui::mainWindow()->findChildWindow("frmReportList"));

    // The finder fills txtZip when a code is picked there.
    QTest::mouseClick(list->findChild<QPushButton*>("cmdLookup"), Qt::LeftButton);
    // The lookup button records txtZip as the target of the ZIP finder and opens frmZipFind.
    QCOMPARE(gui::ctx().ZipLookupTarget, static_cast<QObject*>(zip));
    QVERIFY(gui::mainWindow()->findChildWindow("frmZipFind"));

    // One shared instance.
    QCOMPARE(gui::mainWindow()->openChild("frmReportList"), static_cast<QWidget*>(list));
    QCOMPARE(openWindows<gui::frmReportList>().size(), 1);

    // A standard report opens the viewer with the definition's path, ".rpt" appended.
    const auto standard = view->findItems("TimeZones", Qt::MatchExactly, 0);
    QCOMPARE(standard.size(), 1);
    view->setCurrentItem(standard.first());
    // Armed before the click, because the click on a standard report opens the modal wizard.
    // Clicking cmdOk accepts it without choosing any states.
    answerWizard([](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("cmdOk"), Qt::LeftButton); });
    QTest::mouseClick(ok, Qt::LeftButton);
    QPointer<gui::frmRptViewer> viewer = openWindows<gui::frmRptViewer>().value(0);
    QVERIFY(viewer);
    QTRY_VERIFY(viewer->hasReport());
    QCOMPARE(viewer->ReportName(), gui::ctx().appFolder + "Reports/TimeZones.rpt");
}

void TestReportWindows::viewerCancelCloses()
{
    // Cancelling the state window closes the viewer it belongs to, and no message is shown.
    QPointer<gui::frmRptViewer> viewer =
        openViewer(gui::ctx().appFolder + "Reports/ZipCodesByState.rpt",
                   [](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton); });
    QVERIFY(viewer);
    QTRY_VERIFY(viewer.isNull());
    QCOMPARE(shownTexts(), QStringList{});
}

void TestReportWindows::viewerLimitsToChosenStatesAndPrints()
{
    QStringList included;
    QPointer<gui::frmRptViewer> viewer =
        openViewer(gui::ctx().appFolder + "Reports/ZipCodesByState", [&included](QDialog* d) {
            auto* list1 = d->findChild<QListWidget*>("List1");
            auto* list2 = d->findChild<QListWidget*>("List2");
            QCOMPARE(list1->item(0)->text(), QString("AK Alaska"));
            // Nevada first, then California: the included list stays sorted.
            for (const QString& state : {QString("NV Nevada"), QString("CA California")}) {
                list1->findItems(state, Qt::MatchExactly).first()->setSelected(true);
                QTest::mouseClick(d->findChild<QPushButton*>("Command1_1"), Qt::LeftButton);
            }
            included = listTexts(list2);
            // Everything across and back again leaves the two.
            QTest::mouseClick(d->findChild<QPushButton*>("Command1_0"), Qt::LeftButton);
            QCOMPARE(list1->count(), 0);
            QTest::mouseClick(d->findChild<QPushButton*>("Command1_3"), Qt::LeftButton);
            QCOMPARE(list2->count(), 0);
            for (const QString& state : {QString("CA California"), QString("NV Nevada")})
                list1->findItems(state, Qt::MatchExactly).first()->setSelected(true);
            QTest::mouseClick(d->findChild<QPushButton*>("Command1_1"), Qt::LeftButton);
            QCOMPARE(listTexts(list2), (QStringList{"CA California", "NV Nevada"}));
            QTest::mouseClick(d->findChild<QPushButton*>("cmdOk"), Qt::LeftButton);
        });
    QVERIFY(viewer);
    QTRY_VERIFY(viewer->hasReport());
    QCOMPARE(included, (QStringList{"CA California", "NV Nevada"}));
    QCOMPARE(viewer->ReportName(), gui::ctx().appFolder + "Reports/ZipCodesByState.rpt");
    // The chosen states become a quoted, bracketed list, and selectionFormula tests the State
    // field against that list.
    QCOMPARE(viewer->stateList(), QString("['CA', 'NV']"));
    QCOMPARE(viewer->selectionFormula(), QString("{ZipPro.State} in ['CA', 'NV']"));
    // Once the report is ready, the results text is empty and no wait window is left.
    QCOMPARE(gui::mainWindow()->resultsText(), QString());
    QVERIFY(!gui::mainWindow()->findChild<QWidget*>("frmBuilding"));

    // Collects the group headings, skipping repeats that end in "(continued)", which mark a group
    // carried onto a later page. Only California and Nevada must appear, and the report must still
    // run to more than 10 pages.
    QStringList groups;
    for (const auto& page : viewer->document().pages)
        for (const auto& line : page.lines)
            if (line.kind == reports::ReportLine::GroupHeader && !line.text.endsWith("(continued)"))
                groups << line.text;
    QCOMPARE(groups, (QStringList{"CA  California", "NV  Nevada"}));
    QVERIFY(viewer->document().pages.size() > 10);

    // Print to a PDF file through the "Print Report" dialog.
    const QString pdf = m_env.tempPath() + "report.pdf";
    QString title;
    // The hook also captures the dialog title, so the test can check that the viewer's own dialog
    // is titled "Print Report".
    gui::printDialogHook() = [&](QPrintDialog& dialog) {
        title = dialog.windowTitle();
        dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog.printer()->setOutputFileName(pdf);
        return true;
    };
    viewer->findChild<QPushButton*>("cmdPrint")->click();
    gui::printDialogHook() = nullptr;
    QCOMPARE(title, QString("Print Report"));
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file must start with "%PDF-" and be larger than 10000 bytes, which points to real report
    // pages and not an empty document.
    QVERIFY(f.read(5) == "%PDF-");
    QVERIFY(f.size() > 10000);

    // A cancelled print dialog prints nothing and says nothing.
    QFile::remove(pdf);
    // Returning false acts as a cancelled dialog. fPrint still returns true, but no file is
    // written and no message appears.
    gui::printDialogHook() = [](QPrintDialog&) { return false; };
    QVERIFY(viewer->fPrint());
    gui::printDialogHook() = nullptr;
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(shownTexts(), QStringList{});
}

void TestReportWindows::viewerWithoutStateLimit()
{
    // Accepting the wizard with no states chosen leaves stateList and selectionFormula empty, so
    // every row is reported, more than 50 of them.
    QPointer<gui::frmRptViewer> viewer = openViewer(gui::ctx().appFolder + "Reports/TimeZones.rpt", [](QDialog* d) {
        QTest::mouseClick(d->findChild<QPushButton*>("cmdOk"), Qt::LeftButton);
    });
    QVERIFY(viewer);
    QTRY_VERIFY(viewer->hasReport());
    QCOMPARE(viewer->stateList(), QString());
    QCOMPARE(viewer->selectionFormula(), QString());
    QVERIFY(viewer->document().rowCount > 50);
    // The finished report has the keyboard, not the main window's ZIP bar.
    QTRY_VERIFY(viewer->isAncestorOf(gui::mainWindow()->focusWidget()));
}

void TestReportWindows::menusOpenReports()
{
    // View > Reports lists the standard reports; an entry opens the viewer on its definition.
    auto* entry = gui::mainWindow()->findChild<QAction*>("mnuViewRpt0");
    QVERIFY(entry);
    QCOMPARE(entry->text().remove('&'), QString("CountiesByState"));
    // The wizard picks Nevada alone. The first page must then list Clark and Washoe, with Clark
    // only once.
    answerWizard([](QDialog* d) {
        d->findChild<QListWidget*>("List1")->findItems("NV Nevada", Qt::MatchExactly).first()->setSelected(true);
        QTest::mouseClick(d->findChild<QPushButton*>("Command1_1"), Qt::LeftButton);
        QTest::mouseClick(d->findChild<QPushButton*>("cmdOk"), Qt::LeftButton);
    });
    entry->trigger();
    QPointer<gui::frmRptViewer> viewer = openWindows<gui::frmRptViewer>().value(0);
    QVERIFY(viewer);
    QTRY_VERIFY(viewer->hasReport());
    QCOMPARE(viewer->selectionFormula(), QString("{ZipPro.State} in ['NV']"));
    QCOMPARE(viewer->document().title, QString("Counties by State"));
    QStringList counties;
    for (const auto& line : viewer->document().pages.front().lines)
        if (line.kind == reports::ReportLine::Detail)
            counties << line.cells.value(0);
    QVERIFY2(counties.contains("Clark") && counties.contains("Washoe"), qPrintable(counties.join(", ")));
    QCOMPARE(counties.count("Clark"), 1);

    // More Reports (Ctrl+R) brings up the report list.
    auto* more = gui::mainWindow()->findChild<QAction*>("mnuViewMoreRpt");
    QVERIFY(more);
    // The More Reports entry must carry Ctrl+R and open the report list.
    QCOMPARE(more->shortcut(), QKeySequence("Ctrl+R"));
    more->trigger();
    QVERIFY(gui::mainWindow()->findChildWindow("frmReportList"));
}

void TestReportWindows::viewerBadDefinition_data()
{
    // Each row gives a file name to write in Reports, the content to write, and the expected start
    // of the one message, where %1 stands for appFolder.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<QString>("message");
    // An upper-case ".RPT" is not taken as the extension, so ".rpt" is appended and the file is
    // then not found.
    QTest::newRow("upper-case extension gets .rpt appended")
        << "Upper.RPT" << QByteArray("Table: ZipPro\nColumn: ZipPro.ZipCode\n")
        << "The report %1Reports/Upper.RPT.rpt cannot be opened.\r\nFile not found: %1Reports/Upper.RPT.rpt";
    QTest::newRow("unreadable definition")
        << "Broken.rpt" << QByteArray("Table: ZipPro\nColour: red\n")
        << "The report %1Reports/Broken.rpt cannot be opened.\r\nLine 2: unknown entry \"Colour\"";
    QTest::newRow("table the database lacks")
        << "Lacking.rpt" << QByteArray("Table: NoSuchTable\nColumn: NoSuchTable.A\n")
        << "The report %1Reports/Lacking.rpt cannot be produced: the table NoSuchTable cannot be read.\r\n";
}

void TestReportWindows::viewerBadDefinition()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    // Writes the definition into the Reports folder, opens the viewer and accepts the wizard. The
    // viewer then closes itself on the bad definition.
    QFile f(gui::ctx().appFolder + "Reports/" + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    QPointer<gui::frmRptViewer> viewer = openViewer(
        f.fileName(), [](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("cmdOk"), Qt::LeftButton); });
    QTRY_VERIFY(viewer.isNull());
    f.remove();
    const QStringList shown = shownTexts();
    QCOMPARE(shown.size(), 1);
    // Only the start of the message is compared, and the test also requires that no override
    // cursor is left set.
    QVERIFY2(shown.first().startsWith(message.arg(gui::ctx().appFolder)), qPrintable(shown.first()));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// The report is built on a job while the wait window shows; closing the viewer then (as
// Options > Apply does) drops the report: no message, no wait window, no "Working..." left.
void TestReportWindows::viewerClosedWhileBuilding()
{
    // Holds the lock on the ZIP database's workgroup, so the report job stays busy and the viewer
    // stays in its building state until the lock is released.
    DatabaseLock lock(DatabaseLock::workgroupOf(gui::ctx().connections.ZipDB->path()));
    QVERIFY(lock.held());
    QPointer<gui::frmRptViewer> viewer = openViewer(gui::ctx().appFolder + "Reports/ZipCodesByState.rpt", [](QDialog* d) {
        QTest::mouseClick(d->findChild<QPushButton*>("cmdOk"), Qt::LeftButton);
    });
    QVERIFY(viewer);
    QTRY_COMPARE(gui::mainWindow()->resultsText(), QString("Working..."));
    QPointer<QWidget> building = gui::mainWindow()->findChild<QWidget*>("frmBuilding");
    QVERIFY(building && building->isVisible());
    // The program answers meanwhile: the wait window animates.
    QMovie* movie = building->findChild<QLabel*>("Animation1")->movie();
    QVERIFY(movie);
    // A changing frame number shows that the event loop keeps running while the report builds.
    const int frame = movie->currentFrameNumber();
    QTRY_VERIFY(movie->currentFrameNumber() != frame);
    QVERIFY(!viewer->hasReport());

    // Closes the viewer while the job is still running, then releases the lock. The 300 ms wait
    // gives a late end of the job time to show a message, a wait window or the "Working..." text,
    // and none of these may appear.
    gui::CloseAllChildren();
    QTRY_VERIFY(viewer.isNull());
    lock.release();
    QTest::qWait(300);
    QVERIFY(building.isNull() || !building->isVisible());
    QCOMPARE(gui::mainWindow()->resultsText(), QString());
    QCOMPARE(shownTexts(), QStringList{});
}

namespace {

/// The value a script of the page gives, waited for (invalid when none comes).
QVariant pageValue(QWebEngineView* view, const QString& script)
{
    // runJavaScript answers asynchronously, so this waits in 20 ms steps for up to 10 s. If no
    // answer comes, the result stays an invalid QVariant.
    QVariant result;
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired())
        QTest::qWait(20);
    return result;
}

} // namespace

// A value in the database is shown as text: markup in it neither runs nor loads anything, and
// the page may read no local file; the template's own script still runs.
void TestReportWindows::reportDataRunsNoScript()
{
    // Opens the work database directly and saves the old CityName for ZIP 89101, then stores HTML
    // markup in that field. The scope guard puts the old value back on every exit, including a
    // failed check.
    auto db = data::Database::open(gui::ctx().state.ZipWorkPath);
    QVERIFY(db);
    auto old = (*db)->query("SELECT CityName FROM ZipPro WHERE ZipCode = '89101'");
    QVERIFY(old && old->RecordCount() == 1);
    const QString attack = "<img src=x onerror=\"document.title='pwned'\">";
    QVERIFY((*db)->query("UPDATE ZipPro SET CityName = ?1 WHERE ZipCode = '89101'", {attack}));
    const auto restore = qScopeGuard([&] {
        (void)(*db)->query("UPDATE ZipPro SET CityName = ?1 WHERE ZipCode = '89101'", {old->value(0, 0)});
    });
    // The template puts #CityName# inside a paragraph. Its script sets the title and tries to read
    // a local file, then records "read", "empty" or "refused" in the body's data-file attribute.
    QFile t(gui::ctx().appFolder + "templates/attack.htm");
    QVERIFY(t.open(QIODevice::WriteOnly));
    t.write("<html><head><TITLE>t</TITLE></head><body><p id=\"c\">#CityName#</p><script>\n"
            "document.title = 'script ran';\n"
            "var r = 'none';\n"
            "try { var x = new XMLHttpRequest(); x.open('GET', 'file:///etc/hostname', false); x.send();\n"
            "      r = x.responseText.length > 0 ? 'read' : 'empty'; } catch (e) { r = 'refused'; }\n"
            "document.body.setAttribute('data-file', r);\n"
            "</script></body></html>\n");
    t.close();

    QVERIFY(gui::runCommand("GenerateReport", {{"zip", "89101"}, {"template", "attack.htm"}}));
    auto* browser = openWindows<gui::frmRptBrowser>().value(0);
    QVERIFY(browser);
    // The title "script ran" proves the template's own script ran. No images and a text content
    // equal to the markup show the markup was inserted as text. The data-file value must not be
    // "read".
    QTRY_COMPARE_WITH_TIMEOUT(browser->view()->title(), QString("script ran"), 30000);
    QCOMPARE(pageValue(browser->view(), "document.images.length").toInt(), 0);
    QCOMPARE(pageValue(browser->view(), "document.getElementById('c').textContent").toString(), attack);
    QVERIFY(pageValue(browser->view(), "document.body.getAttribute('data-file')").toString() != "read");
    // After a further 300 ms the title is still "script ran", so nothing in the page changed it
    // later.
    QTest::qWait(300);
    QCOMPARE(browser->view()->title(), QString("script ran"));
    QFile::remove(gui::ctx().appFolder + "templates/attack.htm");
}

QTEST_MAIN(TestReportWindows)
#include "tst_reportwindows.moc"
