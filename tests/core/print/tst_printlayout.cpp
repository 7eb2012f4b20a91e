/*
 * Checks the arithmetic of printing a picture on a page: layOut takes page metrics, the picture's
 * size and the dialog's text fields and flags, and returns the texts to show back along with the
 * picture and printable rectangles in inches. Further tests cover which texts the scale and
 * position fields accept, keeping a printer choice in the settings store, and the names of quality
 * and paper-source codes. The stored-printer test depends on order: the settings key has to exist
 * before a printer can be written or read back.
 */
#include "core/print/PrintLayout.h"
#include "core/print/PrinterSettings.h"

#include "core/app/SettingsStore.h"
#include "core/app/vellRegMgr.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vz;

class tst_PrintLayout : public QObject
{
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void input_data();
    void input();
    void storedPrinter();
    void names();
};

namespace {
// A letter page with a quarter inch unprintable all round.
const print::PageMetrics kLetter = print::pageMetrics(8.5, 11, 8.0, 10.5);
// The same page turned: 11 wide, 8.5 high, printable 10.5 by 8.
const print::PageMetrics kLetterLandscape = print::pageMetrics(11, 8.5, 10.5, 8.0);
// A 10 by 5 picture; both pairs hold the same figures, so these rows cannot tell the two pairs
// apart.
const print::SourceSize kTenByFive{10, 5, 10, 5};
} // namespace

void tst_PrintLayout::layout_data()
{
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<bool>("center");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("outScale");
    QTest::addColumn<QString>("outWidth");
    QTest::addColumn<QString>("outHeight");
    QTest::addColumn<QString>("outLeft");
    QTest::addColumn<QString>("outTop");
    QTest::addColumn<QRectF>("picture");

    // Fitting shrinks 10 by 5 to the 8-inch printable width: 8 / 10 = 80%, giving 8 by 4; centred,
    // left = 0.25 + (8 - 8) / 2 = 0.25 and top = 0.25 + (10.5 - 4) / 2 = 3.5.
    QTest::newRow("fit, centred") << false << true << true << "100%"
                                  << "0"
                                  << "0"
                                  << "80.00%"
                                  << "8.00"
                                  << "4.00"
                                  << "0.25"
                                  << "3.50" << QRectF(0.25, 3.5, 8, 4);
    // Not centred, the fitted picture sits at the printable corner, 0.25 by 0.25.
    QTest::newRow("fit, not centred: position onto the printable edge") << false << true << false << "100%"
                                                                        << "0"
                                                                        << "0"
                                                                        << "80.00%"
                                                                        << "8.00"
                                                                        << "4.00"
                                                                        << "0.25"
                                                                        << "0.25" << QRectF(0.25, 0.25, 8, 4);
    // The 10 by 5 picture already fits the 10.5 by 8 printable area, so fitting keeps it at 100%
    // and overrides the typed 79.90%; centred, left = 0.25 + 0.5 / 2 = 0.5 and top = 0.25 + 3 / 2
    // = 1.75.
    QTest::newRow("fit, landscape page: no shrink, 100%") << true << true << true << "79.90%"
                                                          << "0"
                                                          << "0"
                                                          << "100.00%"
                                                          << "10.00"
                                                          << "5.00"
                                                          << "0.5"
                                                          << "1.75" << QRectF(0.5, 1.75, 10, 5);
    // A scale that needs no change comes back exactly as typed, "50%", while width and height show
    // two decimals; positions of 0 move to the printable edge, 0.25.
    QTest::newRow("50%") << false << false << false << "50%"
                         << "0"
                         << "0"
                         << "50%"
                         << "5.00"
                         << "2.50"
                         << "0.25"
                         << "0.25" << QRectF(0.25, 0.25, 5, 2.5);
    // A bare number is read as a percentage and echoed without a sign; positions inside the
    // printable area are kept as typed.
    QTest::newRow("50 without the sign, placed inside") << false << false << false << "50"
                                                        << "1.5"
                                                        << "2"
                                                        << "50"
                                                        << "5.00"
                                                        << "2.50"
                                                        << "1.5"
                                                        << "2" << QRectF(1.5, 2, 5, 2.5);
    // Below 1% the scale is raised to 1% and the changed text is rewritten as "1.00%": 10 by 5
    // becomes 0.1 by 0.05.
    QTest::newRow("0.5% raised to 1%") << false << false << false << "0.5%"
                                       << "0"
                                       << "0"
                                       << "1.00%"
                                       << "0.10"
                                       << "0.05"
                                       << "0.25"
                                       << "0.25" << QRectF(0.25, 0.25, 0.1, 0.05);
    // Unreadable scale and position texts, and an empty one, all read as 0; the scale then rises
    // to 1% and the positions to the printable edge.
    QTest::newRow("not a number reads as 0, then 1%") << false << false << false << "abc"
                                                      << "x"
                                                      << ""
                                                      << "1.00%"
                                                      << "0.10"
                                                      << "0.05"
                                                      << "0.25"
                                                      << "0.25" << QRectF(0.25, 0.25, 0.1, 0.05);
    // layOut reads the leading number of "12a" and keeps the text, though acceptsInput refuses the
    // same text.
    QTest::newRow("12a reads as 12") << false << false << false << "12a"
                                     << "0"
                                     << "0"
                                     << "12a"
                                     << "1.20"
                                     << "0.60"
                                     << "0.25"
                                     << "0.25" << QRectF(0.25, 0.25, 1.2, 0.6);
    // Centred at 50%: left = 0.25 + (8 - 5) / 2 = 1.75 and top = 0.25 + (10.5 - 2.5) / 2 = 4.25,
    // ignoring the typed 0 positions.
    QTest::newRow("50%, centred: left with at most two decimals") << false << false << true << "50%"
                                                                  << "0"
                                                                  << "0"
                                                                  << "50%"
                                                                  << "5.00"
                                                                  << "2.50"
                                                                  << "1.75"
                                                                  << "4.25" << QRectF(1.75, 4.25, 5, 2.5);
    // At 25% the picture is 2.5 by 1.25: left = 0.25 + 5.5 / 2 = 3, shown as "3", and top = 0.25 +
    // 9.25 / 2 = 4.875, shown in full.
    QTest::newRow("25%, centred: a whole-inch left has no decimal point") << false << false << true << "25%"
                                                                          << "0"
                                                                          << "0"
                                                                          << "25%"
                                                                          << "2.50"
                                                                          << "1.25"
                                                                          << "3"
                                                                          << "4.875" << QRectF(3, 4.875, 2.5, 1.25);
}

void tst_PrintLayout::layout()
{
    QFETCH(bool, landscape);
    QFETCH(bool, fit);
    QFETCH(bool, center);
    QFETCH(QString, scale);
    QFETCH(QString, left);
    QFETCH(QString, top);
    print::LayoutOptions options;
    options.scaleToFit = fit;
    options.center = center;
    options.scale = scale;
    options.left = left;
    options.top = top;
    // Both page variants share the one picture size, so only the options and the orientation
    // change between rows.
    const print::Layout out = print::layOut(landscape ? kLetterLandscape : kLetter, kTenByFive, options);
    // QTEST compares each field with the row's column of that name.
    QTEST(out.scale, "outScale");
    QTEST(out.width, "outWidth");
    QTEST(out.height, "outHeight");
    QTEST(out.left, "outLeft");
    QTEST(out.top, "outTop");
    QFETCH(QRectF, picture);
    // qFuzzyCompare cannot compare with zero, so x and y are shifted by 1 first; on failure the
    // message gives the rectangle actually returned.
    QVERIFY2(qFuzzyCompare(out.picture.x() + 1, picture.x() + 1) &&
                 qFuzzyCompare(out.picture.y() + 1, picture.y() + 1) &&
                 qFuzzyCompare(out.picture.width(), picture.width()) &&
                 qFuzzyCompare(out.picture.height(), picture.height()),
             qPrintable(QStringLiteral("%1 %2 %3 %4")
                            .arg(out.picture.x())
                            .arg(out.picture.y())
                            .arg(out.picture.width())
                            .arg(out.picture.height())));
    // The printable rectangle is the page less a quarter inch on every side, whatever the options.
    QCOMPARE(out.printable, landscape ? QRectF(0.25, 0.25, 10.5, 8) : QRectF(0.25, 0.25, 8, 10.5));
}

void tst_PrintLayout::input_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // The accepted rows are a number with at most one point and a single trailing %, blanks around
    // it, and an empty field; a % anywhere but the end, or a minus sign, is refused.
    QTest::newRow("75%") << "75%" << true;
    QTest::newRow("12a") << "12a" << false;
    QTest::newRow("7%5") << "7%5" << false;
    QTest::newRow("0.5%") << "0.5%" << true;
    QTest::newRow("plain") << "3.25" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("two signs") << "5%%" << false;
    QTest::newRow("blanks around") << " 75% " << true;
    QTest::newRow("minus") << "-1" << false;
}

void tst_PrintLayout::input()
{
    QFETCH(QString, text);
    QTEST(print::acceptsInput(text), "accepted");
}

void tst_PrintLayout::storedPrinter()
{
    QTemporaryDir dir;
    // A new store in a temporary folder, so no earlier setting can be read back.
    app::SettingsStore store(dir.filePath(QStringLiteral("settings.db")));
    // No settings key: nothing is read and nothing is written.
    QVERIFY(!print::readStoredPrinter(store));
    QVERIFY(!print::writeStoredPrinter(store, QStringLiteral("PDF"), 2, 4, -3));
    QVERIFY(!store.keyExists(app::HKEY_LOCAL_MACHINE_ROOT, app::kSettingsKey));

    QVERIFY(store.createKey(app::HKEY_LOCAL_MACHINE_ROOT, app::kSettingsKey));
    // The key alone is not enough: reading still fails until a printer is written.
    QVERIFY(!print::readStoredPrinter(store)); // no printer named yet
    // Orientation, source and quality go in as numbers and come back as their text.
    QVERIFY(print::writeStoredPrinter(store, QStringLiteral("PDF"), 2, 4, -3));
    const auto stored = print::readStoredPrinter(store);
    QVERIFY(stored);
    QCOMPARE(stored->device, QStringLiteral("PDF"));
    QCOMPARE(stored->orientation, QStringLiteral("2"));
    QCOMPARE(stored->source, QStringLiteral("4"));
    QCOMPARE(stored->quality, QStringLiteral("-3"));
}

void tst_PrintLayout::names()
{
    // Two codes, -2 and -3, share the name "Medium".
    QCOMPARE(print::qualityName(-1), QStringLiteral("Draft"));
    QCOMPARE(print::qualityName(-2), QStringLiteral("Medium"));
    QCOMPARE(print::qualityName(-3), QStringLiteral("Medium"));
    QCOMPARE(print::qualityName(-4), QStringLiteral("Best"));
    QCOMPARE(print::sourceName(4), QStringLiteral("Manual Feed"));
    QCOMPARE(print::sourceName(7), QStringLiteral("Automatic"));
    // Each code comes back unchanged through its resolution, so -2 and -3, though named alike, map
    // to different resolutions.
    for (int q : {-1, -2, -3, -4})
        QCOMPARE(print::resolutionQuality(print::qualityResolution(q)), q);
}

// Nothing here needs a GUI application object.
QTEST_GUILESS_MAIN(tst_PrintLayout)
#include "tst_printlayout.moc"
