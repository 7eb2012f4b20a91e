/*
 * Drives the area map child window inside the running main window, on the default data, with the
 * geography connection swapped for a fixture database that initTestCase builds and cleanupTestCase
 * puts back. Each test opens the window through open(), which sets the current ZIP, opens the
 * child and waits until the map control has an active map. cleanup closes every child and clears
 * shown messages, so no test sees another's window or messages. Checks read widgets by object
 * name, the message service's shown list, the Results panel's painted texts through
 * ResultsRecorder, and the map's data sets and rendered images. Import tests hold a DatabaseLock
 * on the copied workgroup file so the outline job blocks until a zero-delay timer acts inside the
 * click and then releases the lock.
 */
#include "DatabaseLock.h"
#include "GuiTestSupport.h"
#include "TestEnv.h"

#include "core/areamaps/AreaMap.h"
#include "core/areamaps/MapRenderer.h"
#include "gui/app/AppContext.h"
#include "gui/app/AppRoutines.h"
#include "gui/app/ChildCommands.h"
#include "gui/app/MessageService.h"
#include "gui/app/frmMain.h"
#include "gui/areamaps/DlgMap.h"
#include "gui/areamaps/MapControl.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QPointer>

using namespace vz;

namespace {

// Keeps only the text of each shown message, so a test can compare against a plain QStringList and
// no other field of a message matters.
QStringList shownTexts()
{
    QStringList texts;
    for (const auto& m : gui::messages().shown())
        texts.append(m.text);
    return texts;
}

/// Every text the "Results" panel was painted with, in order.
class ResultsRecorder : public QObject
{
public:
    // The filter is installed at construction and removed in the destructor, so a recorder on the
    // stack sees only paints inside its own scope; the panel must outlive it.
    explicit ResultsRecorder(QLabel* panel) : m_panel(panel) { panel->installEventFilter(this); }
    ~ResultsRecorder() override { m_panel->removeEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Texts are taken when the panel paints, not when its text is set, so a status that never
        // reached the screen is not counted; empty text and a repeat of the last entry are
        // skipped, e.g. paints showing "A", "A", "", "B" record ["A", "B"].
        if (event->type() == QEvent::Paint && !m_panel->text().isEmpty() &&
            (texts.isEmpty() || texts.last() != m_panel->text()))
            texts.append(m_panel->text());
        // Returning false lets the paint go on as normal; the recorder only watches.
        return false;
    }

private:
    QLabel* m_panel;
};

// Samples every third pixel in each direction, so a 400x300 image gives 134 x 100 = 13,400
// samples; the set keeps each distinct colour once.
int colourCount(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

} // namespace

// The area map window in the running program, on the default ZIP data and a small geography
// database of made-up outlines around a few Reno ZIP codes.
class TestAreaMapWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void openedFromEveryEntry_data();
    void openedFromEveryEntry();
    void modes_data();
    void modes();
    void sliderAndScaleStayInStep();
    void zipBoxRedrawsOnFiveDigits();
    void workFileIsDeletedAndItsFolderMayFail();
    void copyAndSave();
    void escAndCloseStopTheImport();
    void changeDuringImportIsDrawnAfter();

private:
    gui::DlgMap* open(const QString& zip);
    // Looks the widget up by object name anywhere below m_window, which must already be set; a
    // missing name gives null.
    template <typename T> T* child(const char* name) { return m_window->findChild<T*>(QLatin1String(name)); }
    // Null until the window's first activation has run, which is why open() waits on it.
    areamaps::AreaMap* map() { return m_window->mapControl()->activeMap(); }
    // Sums territories over every data set, e.g. one data set with four territories gives 4 and a
    // map with no data set gives 0.
    int territoryCount()
    {
        int n = 0;
        for (const auto& set : map()->dataSets())
            n += static_cast<int>(set.territories.size());
        return n;
    }

    TestEnv m_env;
    // Holds the program's own geography connection while the fixture stands in for it.
    data::DatabasePtr m_realShapes;
    gui::DlgMap* m_window = nullptr;
};

void TestAreaMapWindow::initTestCase()
{
    QVERIFY2(!TestEnv::defaultDataDir().isEmpty(), "default data not built");
    QVERIFY(startOnDefaultData());
    QVERIFY(gui::ctx().state.MapPointAvailable);
    // Builds geo.db in the test's temporary folder from the SQL fixture; the outlines and
    // tabulation areas the rows below expect come from this file.
    auto geo = TestEnv::databaseFromSql(m_env.tempPath() + "geo.db", TestEnv::fixture("areamap-geography.sql"));
    QVERIFY(geo);
    // With the workgroup beside it, the outline import runs on a connection of its own.
    QVERIFY(QFile::copy(TestEnv::defaultDataDir() + "/ShapeDB.mdw", m_env.tempPath() + "ShapeDB.mdw"));
    // Saved before it is replaced so that cleanupTestCase can put the program's connection back.
    m_realShapes = gui::ctx().connections.ShapeDB;
    gui::ctx().connections.ShapeDB = *geo;
}

void TestAreaMapWindow::cleanupTestCase()
{
    gui::ctx().connections.ShapeDB = m_realShapes;
}

void TestAreaMapWindow::cleanup()
{
    gui::CloseAllChildren();
    // The window was closed with the other children, so the pointer must not be used by the next
    // test.
    m_window = nullptr;
    gui::messages().clearShown();
}

gui::DlgMap* TestAreaMapWindow::open(const QString& zip)
{
    // Set before opening so the window shows this ZIP once it is activated.
    gui::SetCurrentZip(zip);
    // Clearing here means any message a test checks afterwards came from this opening.
    gui::messages().clearShown();
    // Null when the opened child is not a DlgMap; the caller's QVERIFY then fails.
    m_window = qobject_cast<gui::DlgMap*>(gui::mainWindow()->openChild("DlgMap"));
    if (!m_window)
        return nullptr;
    // The first activation is queued behind the window's own events.
    if (!QTest::qWaitFor([this] { return map() != nullptr; }))
        return nullptr;
    return m_window;
}

void TestAreaMapWindow::openedFromEveryEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("Tools menu") << "menu";
    QTest::newRow("toolbar") << "toolbar";
    QTest::newRow("default ZIP action") << "default";
}

// Menu, toolbar and default ZIP action must all lead to the same state: ZIP 89501, its city, the
// ZIP-area caption and option, and no message.
void TestAreaMapWindow::openedFromEveryEntry()
{
    QFETCH(QString, entry);
    gui::SetCurrentZip("89501");
    gui::frmMain* main = gui::mainWindow();
    if (entry == "menu") {
        auto* item = main->findChild<QAction*>("mnuViewMap");
        QVERIFY(item && item->isEnabled());
        item->trigger();
    } else if (entry == "toolbar") {
        main->toolbarButtonClick("MapPoint");
    } else {
        // The default action is swapped only for this call and restored at once, so tests that
        // follow keep the program's own setting.
        const QString before = gui::ctx().state.DefaultZipAction;
        gui::ctx().state.DefaultZipAction = "Display MapPoint Map";
        gui::RunDefaultZipAction(gui::ctx());
        gui::ctx().state.DefaultZipAction = before;
    }
    m_window = qobject_cast<gui::DlgMap*>(main->findChildWindow("DlgMap"));
    QVERIFY(m_window);
    // Polled because the ZIP box is filled on activation, which can come after the window is
    // found.
    QTRY_COMPARE(child<QLineEdit>("txtZip")->text(), QString("89501"));
    QCOMPARE(child<QLabel>("lblCity")->text(), QString("Reno, NV"));
    QCOMPARE(m_window->windowTitle(), QString("vellZip Manager - Display Zip Code Area Map"));
    QVERIFY(child<QRadioButton>("optZipOnly")->isChecked());
    QCOMPARE(shownTexts(), QStringList());
}

void TestAreaMapWindow::modes_data()
{
    QTest::addColumn<QString>("zip");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("status");
    QTest::addColumn<int>("territories");
    QTest::addColumn<int>("outlines");
    QTest::addColumn<QString>("legend");

    // Columns: the option clicked, the expected caption, the single message or none, the texts the
    // Results panel painted in order, the territory and outline counts, and the legend text.
    const QString zipArea = "vellZip Manager - Display Zip Code Area Map";
    QTest::newRow("ZIP area") << "89501" << "optZipOnly" << zipArea << "" << QStringList() << 1 << 0 << "ZIP areas";
    QTest::newRow("ZIP area, approximate") << "89503" << "optZipOnly" << zipArea << "" << QStringList() << 1 << 0
                                           << "approximate ZIP areas";
    // 89504 is no tabulation area: no work file, the centre instead.
    QTest::newRow("ZIP centre")
        << "89504" << "optZipOnly" << zipArea
        << "Geography for Zip Code 89504 is not available\r\nDisplaying Zip Code center at Latitude 39.5296, "
           "Longitude -119.8138"
        << QStringList() << 0 << 0 << "";
    // 89510 is a tabulation area without any outline on file.
    QTest::newRow("ZIP area without outline")
        << "89510" << "optZipOnly" << zipArea
        << "Geography for Zip Code 89510 is not available\r\nDisplaying Zip Code center at Latitude 39.93619, "
           "Longitude -119.73734"
        << QStringList() << 0 << 0 << "";
    // The ZCTA mode draws outlines as polylines rather than territories, so here the outline count
    // is 2 and the territory count 0.
    QTest::newRow("ZCTA") << "89501" << "optZCTA" << "vellZip Manager - Display ZCTA Map" << ""
                          << QStringList{"Loading Geography Coordinates...", "Drawing Map..."} << 0 << 2 << "";
    QTest::newRow("ZCTA without outline")
        << "89502" << "optZCTA" << "vellZip Manager - Display ZCTA Map"
        << "Maps for this Zip Code Tabulation Area are not available"
        << QStringList{"Loading Geography Coordinates..."} << 0 << 0 << "";
    // The 3-digit and nearby modes draw four territories from the fixture, after three status
    // texts in turn.
    QTest::newRow("3-digit") << "89501" << "opt3Digit" << "vellZip Manager - Display 3-Digit Zip Code Area Map" << ""
                             << QStringList{"Retrieving Zip Code Collection...", "Building Geography Database...",
                                            "Creating MapPoint Display..."}
                             << 4 << 0 << "approximate ZIP areas";
    QTest::newRow("nearby") << "89502" << "optAdjacent" << "vellZip Manager - Display Nearby Zip Code Area Map" << ""
                            << QStringList{"Retrieving Nearby Zip Codes...", "Building Geography Database...",
                                           "Creating MapPoint Display..."}
                            << 4 << 0 << "approximate ZIP areas";
    // With no coordinates the nearby search stops after its first status and shows the message
    // instead.
    QTest::newRow("nearby, no coordinates")
        << "09007" << "optAdjacent" << "vellZip Manager - Display Nearby Zip Code Area Map"
        << "There is no information on file for this Zip Code." << QStringList{"Retrieving Nearby Zip Codes..."} << 0
        << 0 << "";
}

void TestAreaMapWindow::modes()
{
    QFETCH(QString, zip);
    QFETCH(QString, option);
    QFETCH(QString, caption);
    QFETCH(QString, message);
    QFETCH(QStringList, status);
    QFETCH(int, territories);
    QFETCH(int, outlines);
    QFETCH(QString, legend);

    QVERIFY(open(zip));
    auto* panel = gui::mainWindow()->findChild<QLabel*>("Results");
    QVERIFY(panel);
    // The recorder starts after open() so the statuses of the first activation are left out; the
    // messages are cleared again for the same reason.
    ResultsRecorder recorder(panel);
    gui::messages().clearShown();
    auto* button = child<QRadioButton>(option.toLatin1().constData());
    QVERIFY(button);
    if (button->isChecked()) {
        // The first activation drew this mode already; a ZIP change draws it again.
        child<QLineEdit>("txtZip")->setText(QString());
        child<QLineEdit>("txtZip")->setText(zip);
    } else {
        button->click();
    }

    QCOMPARE(m_window->windowTitle(), caption);
    QCOMPARE(shownTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(recorder.texts, status);
    // Once drawing ends the Results panel is left empty, even though it showed statuses on the
    // way.
    QCOMPARE(panel->text(), QString());
    QCOMPARE(territoryCount(), territories);
    QCOMPARE(static_cast<int>(map()->polylines().size()), outlines);
    QCOMPARE(areamaps::areaLegendText(*map()), legend);
    // The buttons must be enabled again and no busy cursor left once drawing has ended.
    for (const char* name : {"cmdLookup", "CmdZoomIn", "CmdZoomOut", "CmdClose"})
        QVERIFY(child<QPushButton>(name)->isEnabled());
    QVERIFY(!QApplication::overrideCursor());

    const QImage picture = m_window->mapControl()->mapImage(QSize(400, 300));
    // Land, state and county lines, areas, the scale bar and the legend: never one flat colour.
    QVERIFY2(colourCount(picture) > 6, qPrintable(QString::number(colourCount(picture))));
    if (territories > 0 || outlines > 0) {
        // The same view without the drawing: the areas or outlines cover a fair part of the map.
        areamaps::AreaMap bare;
        // A bare map at the same centre and altitude, drawn over the same base layer, differs from
        // the picture only by the areas or outlines.
        bare.goTo(*areamaps::AreaMap::location(map()->centre().latitude, map()->centre().longitude, map()->altitude()));
        const QImage under = areamaps::renderMapImage(QSize(400, 300), bare, m_window->mapControl()->baseLayer());
        int differing = 0;
        for (int y = 0; y < 300; y += 2)
            for (int x = 0; x < 400; x += 2)
                differing += picture.pixel(x, y) != under.pixel(x, y) ? 1 : 0;
        // Every second pixel is compared, 200 x 150 = 30,000 samples, and more than 30,000 / 50 =
        // 600 of them, i.e. over 2%, must differ.
        QVERIFY2(differing > 200 * 150 / 50, qPrintable(QString::number(differing)));
    }
    // The two centre rows fall back to a fixed view: altitude 10, slider at 10 and scale box "10".
    if (message.startsWith("Geography")) {
        QCOMPARE(map()->altitude(), 10.0);
        QCOMPARE(gui::mainWindow()->SlZoom()->value(), 10);
        QCOMPARE(child<QLineEdit>("txtScale")->text(), QString("10"));
    }
}

void TestAreaMapWindow::sliderAndScaleStayInStep()
{
    QVERIFY(open("89501"));
    QSlider* slider = gui::mainWindow()->SlZoom();
    const double drawn = map()->altitude();
    // The slider position is derived from the altitude with range ends 1 and 100, and the scale
    // box from the same altitude.
    QCOMPARE(slider->value(), areamaps::sliderPosition(drawn, 1, 100));
    QCOMPARE(child<QLineEdit>("txtScale")->text(), areamaps::scaleText(drawn));

    // Zooming in moves the slider, and the slider's echo does not round the map's altitude.
    QTest::mouseClick(child<QPushButton>("CmdZoomOut"), Qt::LeftButton);
    const double out = map()->altitude();
    // Zooming out multiplies the altitude by kZoomStep and rounds the result with roundAltitude.
    QCOMPARE(out, areamaps::roundAltitude(drawn * areamaps::kZoomStep));
    QCOMPARE(slider->value(), areamaps::sliderPosition(out, 1, 100));

    // The user's own move of the slider sets the altitude.
    slider->setValue(20);
    QCOMPARE(map()->altitude(), 20.0);
    QCOMPARE(child<QLineEdit>("txtScale")->text(), QString("20"));

    // The mouse wheel zooms in one step and keeps the slider in step too.
    QWheelEvent wheel(QPointF(50, 50), m_window->mapControl()->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_window->mapControl(), &wheel);
    // The expected values imply a step of 1.5: 20 / 1.5 = 13.33, shown as 13.3; the slider takes
    // 13 and the box keeps the decimal.
    QCOMPARE(map()->altitude(), 13.3);
    QCOMPARE(slider->value(), 13);
    QCOMPARE(child<QLineEdit>("txtScale")->text(), QString("13.3"));

    // Large altitudes put the slider at its end, the scale box shows the altitude itself.
    double far = 250.0;
    m_window->Zoom(far);
    QTest::mouseClick(child<QPushButton>("CmdZoomOut"), Qt::LeftButton);
    // 250 x 1.5 = 375 lies past the slider's end, so the slider stops at 100 while the box shows
    // 375.
    QCOMPARE(slider->value(), 100);
    QCOMPARE(child<QLineEdit>("txtScale")->text(), QString("375"));
}

void TestAreaMapWindow::zipBoxRedrawsOnFiveDigits()
{
    QVERIFY(open("89501"));
    QCOMPARE(territoryCount(), 1);
    auto* box = child<QLineEdit>("txtZip");
    box->clear();
    // Four digits do not start a redraw: the city label empties and the map still holds the 89501
    // area.
    QTest::keyClicks(box, "8950");
    QCOMPARE(child<QLabel>("lblCity")->text(), QString());
    QCOMPARE(map()->dataSet(1)->territories.front().zipCode, QString("89501"));
    // The fifth digit looks up the city, redraws the map for 89502 and makes it the program's
    // current ZIP.
    QTest::keyClicks(box, "2");
    QCOMPARE(child<QLabel>("lblCity")->text(), QString("Reno, NV"));
    QCOMPARE(map()->dataSet(1)->territories.front().zipCode, QString("89502"));
    QCOMPARE(gui::ctx().state.CurrentZip, QString("89502"));
}

void TestAreaMapWindow::workFileIsDeletedAndItsFolderMayFail()
{
    const QByteArray oldTmp = qgetenv("TMPDIR");
    const QString folder = m_env.tempPath() + "tmp";
    QVERIFY(QDir().mkpath(folder));
    // Qt takes its temporary folder from TMPDIR on Unix, so pointing it at an empty folder shows
    // whether the drawing leaves its work file behind.
    qputenv("TMPDIR", folder.toLocal8Bit());
    QVERIFY(open("89501"));
    child<QRadioButton>("opt3Digit")->click();
    QCOMPARE(territoryCount(), 4);
    // The folder is empty after a 3-digit drawing, so the work file was removed.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());

    // No temporary file can be made (the temporary folder is a file): the message, and the map
    // keeps nothing of the old drawing.
    const QString notAFolder = m_env.tempPath() + "not-a-folder";
    QFile blocker(notAFolder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("TMPDIR", notAFolder.toLocal8Bit());
    child<QRadioButton>("optAdjacent")->click();
    // Restored straight after the click, so a failing check below cannot leave TMPDIR pointing at
    // a file.
    qputenv("TMPDIR", oldTmp);
    QCOMPARE(shownTexts(), QStringList{"Cannot allocate a work file"});
    // After the failure no data set is left on the map, not even the 3-digit one drawn before.
    QCOMPARE(map()->dataSetCount(), 0);
}

void TestAreaMapWindow::copyAndSave()
{
    QVERIFY(open("89501"));
    gui::ChildCommands* commands = m_window;
    QString filter;
    QVERIFY(commands->fGetFilter(filter));
    // The filter is a description and its patterns joined by "|".
    QCOMPARE(filter, QString("Graphics (*.jpg;*.bmp)|*.jpg;*.bmp"));

    QApplication::clipboard()->clear();
    QVERIFY(commands->fCopy());
    // The copied image has the map control's size on screen.
    QCOMPARE(QApplication::clipboard()->image().size(), m_window->mapControl()->size());

    // Saving without an extension writes a JPEG named map.jpg, which starts with the bytes FF D8
    // FF; the .bmp name gives a BMP, which starts with "BM".
    QVERIFY(commands->fSave(m_env.tempPath() + "map"));
    QFile jpeg(m_env.tempPath() + "map.jpg");
    QVERIFY(jpeg.open(QIODevice::ReadOnly));
    QVERIFY(jpeg.read(3) == QByteArray("\xFF\xD8\xFF"));
    QVERIFY(commands->fSave(m_env.tempPath() + "map.bmp"));
    QFile bmp(m_env.tempPath() + "map.bmp");
    QVERIFY(bmp.open(QIODevice::ReadOnly));
    QCOMPARE(bmp.read(2), QByteArray("BM"));
    QCOMPARE(shownTexts(), QStringList());
}

// The outlines are read by a job while the window's events run: Esc there stops it and leaves an
// empty map without a message; closing the window stops it and the window closes after it.
void TestAreaMapWindow::escAndCloseStopTheImport()
{
    QVERIFY(open("89501"));
    // The workgroup file is locked, so the job waits at its login until Esc has been pressed.
    DatabaseLock lock(m_env.tempPath() + "ShapeDB.mdw");
    QVERIFY(lock.held());
    // The zero-delay timer can fire only inside the event loop that runs while click() waits on
    // the import, so Esc lands during the import; the lock is released after it so the job can
    // end.
    QTimer::singleShot(0, m_window, [this, &lock] {
        QTest::keyClick(child<QRadioButton>("opt3Digit"), Qt::Key_Escape);
        lock.release();
    });
    child<QRadioButton>("opt3Digit")->click();
    // A stopped import leaves no territories and shows no message.
    QCOMPARE(territoryCount(), 0);
    QCOMPARE(shownTexts(), QStringList());
    QVERIFY(child<QPushButton>("CmdClose")->isEnabled());
    QVERIFY(!QApplication::overrideCursor());

    // The next draw is not affected.
    child<QRadioButton>("optAdjacent")->click();
    QCOMPARE(territoryCount(), 4);

    // QPointer turns null once the window has been deleted, which shows when the close finished.
    QPointer<gui::DlgMap> window = m_window;
    DatabaseLock again(m_env.tempPath() + "ShapeDB.mdw");
    QVERIFY(again.held());
    QTimer::singleShot(0, m_window, [&again] {
        gui::mainWindow()->findChildWindow("DlgMap")->close();
        again.release();
    });
    child<QRadioButton>("opt3Digit")->click();
    // Closing during the import does not destroy the window at once: it still exists when click()
    // returns and goes away later.
    QVERIFY(window);
    QCOMPARE(territoryCount(), 0);
    QTRY_VERIFY(!window);
    m_window = nullptr;
}

void TestAreaMapWindow::changeDuringImportIsDrawnAfter()
{
    QVERIFY(open("89501"));
    DatabaseLock lock(m_env.tempPath() + "ShapeDB.mdw");
    QVERIFY(lock.held());
    // The option changes while the 3-digit import is still blocked on the lock.
    QTimer::singleShot(0, m_window, [this, &lock] {
        child<QRadioButton>("optAdjacent")->click();
        lock.release();
    });
    child<QRadioButton>("opt3Digit")->click();
    // The 3-digit drawing ended first, then the change was drawn.
    QCOMPARE(m_window->windowTitle(), QString("vellZip Manager - Display 3-Digit Zip Code Area Map"));
    // Polled because the queued change is drawn only after the 3-digit drawing has finished.
    QTRY_COMPARE(m_window->windowTitle(), QString("vellZip Manager - Display Nearby Zip Code Area Map"));
    QTRY_COMPARE(territoryCount(), 4);
    QCOMPARE(shownTexts(), QStringList());
}

QTEST_MAIN(TestAreaMapWindow)
#include "tst_areamap.moc"
