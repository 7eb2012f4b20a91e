/*
 * Drives the application's printing end to end and checks what comes out with pdfinfo, pdftoppm
 * and pdftotext. It covers three areas: page setup storing printer choices, the map viewer's
 * preview, print and save, and the report window printing as text. Each print passes a
 * print-dialog hook that either lets the queue named PDF take the job or points the printer at a
 * PDF file, and printedFile finds the result in either place. The cases share the stored printer
 * settings and run in declaration order, so pageSetupRoundTrip ends by storing the queue, upright
 * pages and quality -2 for the later cases.
 */
#include "GuiTestSupport.h"
#include "TestEnv.h"

#include "core/app/vellRegMgr.h"
#include "gui/app/AppContext.h"
#include "gui/app/MessageService.h"
#include "gui/app/frmMain.h"
#include "gui/areamaps/frmDocument.h"
#include "gui/print/ApplicationPrinter.h"
#include "gui/print/frmPageSetup.h"
#include "gui/print/frmPrintPreview.h"
#include "gui/reports/PrintDialogs.h"
#include "gui/reports/frmRptBrowser.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QWebEngineView>

using namespace vz;

namespace {

// Returns the tool's standard output as UTF-8. A tool that cannot start or runs past 60 seconds
// gives an empty string, so callers see missing facts rather than an error; standard error is
// ignored.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

/// "Pages" and "Page size" of a PDF file, through pdfinfo.
struct PdfFacts
{
    // Stays 0 when no Pages line matches, e.g. when the file or the tool is missing.
    int pages = 0;
    // Left as the invalid default size when no size line matches.
    QSizeF size; ///< points
};

// Each fact that no pattern matches keeps its default, so a later check fails on 0 instead of
// crashing. For example, the report line "Page size: 612 x 792 pts (letter)" gives a size of 612 x
// 792.
PdfFacts pdfFacts(const QString& path)
{
    PdfFacts facts;
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    if (pages.hasMatch())
        facts.pages = pages.captured(1).toInt();
    const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    if (size.hasMatch())
        facts.size = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    return facts;
}

/// The page rendered at 72 dots per inch.
QImage renderPage(const QString& pdf, const QString& prefix)
{
    // -singlefile writes only the first page, named prefix.png with no page number. At 72 dpi one
    // pixel is one PDF point, so pixel positions compare directly with layout inches times 72.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

/// The box of the page's non-white pixels.
QRect inkBox(const QImage& page)
{
    // Unites a 1x1 rect for every pixel darker than grey 200, so faint anti-aliasing is ignored.
    // An all-white page gives an empty rectangle.
    QRect box;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 200)
                box |= QRect(x, y, 1, 1);
    return box;
}

/// A 10 x 5 inch map picture at the screen's 96 dots per inch: a grey field with a dark frame.
QImage mapPicture()
{
    // 960 x 480 pixels at 96 dpi is 10 x 5 inches, so a 50% scale reads back as 5.00 x 2.50.
    QImage image(960, 480, QImage::Format_RGB32);
    image.fill(QColor(120, 120, 120));
    QPainter p(&image);
    // The top-left quarter is red; the print check samples it to find where the picture landed.
    p.fillRect(0, 0, 480, 240, QColor(180, 20, 20));
    p.setPen(QPen(Qt::black, 4));
    // A 4-pixel pen on a rect inset by 2 keeps the whole frame inside the image.
    p.drawRect(image.rect().adjusted(2, 2, -2, -2));
    return image;
}

// Gives "PDF" only when a printer of that name is installed, else an empty string, which the cases
// treat as "print to files".
QString cupsPrinter()
{
    const QStringList names = QPrinterInfo::availablePrinterNames();
    return names.contains(QStringLiteral("PDF")) ? QStringLiteral("PDF") : QString();
}

QString storedText(const QString& name)
{
    // Reads the setting as text, so numeric values compare as strings such as "4" or "-2".
    return app::vellRegMgr(gui::settings()).GetText(name);
}

} // namespace

class tst_Printing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void pageSetupRoundTrip();
    void mapViewerPreviewPrintSave();
    void reportPrintsAsText();

private:
    /// Where a print of the application's printer lands: the CUPS-PDF queue's folder, or (with
    /// no printer installed) a PDF file the print dialog names.
    QString printedFile(const QDateTime& after, const QString& fallback) const;
    // Installs a hook that, with no queue, points the dialog's printer at the fallback PDF, so a
    // later printedFile with the same fallback finds it.
    void answerPrintDialog(const QString& fallback);
    /// Prints the report window on the CUPS-PDF queue and checks the pages.
    void printsOnQueue(gui::frmRptBrowser* browser);
    // Supplies the temporary folder that every output file of these cases is written to.
    TestEnv m_env;
};

void tst_Printing::initTestCase()
{
    // A failure here stops every case, since all of them start from the default data.
    QVERIFY2(!TestEnv::defaultDataDir().isEmpty(), "default data not built");
    QVERIFY(startOnDefaultData());
    gui::mainWindow()->resize(1200, 900);
    // A missing queue only warns: pageSetupRoundTrip skips, and the other cases print to PDF files
    // instead.
    if (cupsPrinter().isEmpty())
        qWarning("No CUPS-PDF queue: printing goes to PDF files");
}

void tst_Printing::cleanup()
{
    // Clears the hook first, so a lambda that captured a finished case's locals by reference
    // cannot run later.
    gui::printDialogHook() = nullptr;
    gui::CloseAllChildren();
    QCoreApplication::processEvents();
    // Cleared so each case counts only the messages it caused.
    gui::messages().clearShown();
}

void tst_Printing::answerPrintDialog(const QString& fallback)
{
    // Copies fallback by value because the hook is kept and runs after this call returns.
    gui::printDialogHook() = [fallback](QPrintDialog& dialog) {
        // With no queue the printer writes the file the dialog would ask for.
        if (cupsPrinter().isEmpty()) {
            dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog.printer()->setOutputFileName(fallback);
        }
        return true;
    };
}

// With no queue, the only question is whether the fallback file exists. With a queue it polls for
// up to 60 seconds for the newest PDF in VZ_CUPS_OUT (or ~/PDF when unset), accepting it only if
// it is non-empty and modified at or after `after`.
QString tst_Printing::printedFile(const QDateTime& after, const QString& fallback) const
{
    if (cupsPrinter().isEmpty())
        return QFileInfo::exists(fallback) ? fallback : QString();
    const QString folder = qEnvironmentVariable("VZ_CUPS_OUT", QDir::homePath() + QStringLiteral("/PDF"));
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        // QDir::Time sorts newest first, so first() is the latest job.
        const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
        // CUPS-PDF writes the file whole before the job completes; a size that holds still is done.
        if (!files.isEmpty() && files.first().lastModified() >= after && files.first().size() > 0) {
            // Compares the size 300 ms apart; a file still growing is tried again on the next
            // round.
            const qint64 size = files.first().size();
            QTest::qWait(300);
            if (QFileInfo(files.first().filePath()).size() == size)
                return files.first().filePath();
        }
        QTest::qWait(100);
    }
    // Empty once the deadline passes; every caller verifies it is not empty.
    return {};
}

void tst_Printing::pageSetupRoundTrip()
{
    const QString printer = cupsPrinter();
    if (printer.isEmpty())
        QSKIP("needs the CUPS-PDF queue (scripts/test starts one)");
    // Seeds the settings before loading them, so the dialog opens on known values: the queue,
    // quality -3, source 7 and orientation 1 (shown below as portrait).
    app::vellRegMgr reg(gui::settings());
    QVERIFY(reg.SetValue("PrinterDefault", 1, printer));
    QVERIFY(reg.SetValue("PrinterQuality", 4, -3));
    QVERIFY(reg.SetValue("PrinterSource", 4, 7));
    QVERIFY(reg.SetValue("PrinterOrientation", 4, 1));
    gui::LoadPrinterSettings(gui::ctx());
    // True here with the installed queue; the missing printer stored near the end gives false.
    QVERIFY(gui::applicationPrinter().settingsLoaded);

    // Quality -3 (a refused Best) shows as Medium; choosing Manual Feed and OK stores bin 4.
    QPointer<QWidget> setup = gui::ctx().windows.create(gui::ctx(), "frmPageSetup");
    QVERIFY(setup);
    // Deleting on close turns the QPointer null once OK or Cancel closes the window, which
    // QTRY_VERIFY(!setup) waits for.
    setup->setAttribute(Qt::WA_DeleteOnClose);
    setup->show();
    QCOMPARE(setup->windowTitle(), QString("vellZip Manager - Page Setup"));
    QCOMPARE(setup->findChild<QComboBox*>("cmbQuality")->currentText(), QString("Medium"));
    QCOMPARE(setup->findChild<QComboBox*>("cmbSource")->currentText(), QString("Automatic"));
    QCOMPARE(setup->findChild<QComboBox*>("cmbName")->currentText(), printer);
    QVERIFY(setup->findChild<QRadioButton*>("optPortrait")->isChecked());
    QVERIFY(!setup->findChild<QLabel*>("lblType")->text().isEmpty());
    setup->findChild<QComboBox*>("cmbSource")->setCurrentText("Manual Feed");
    setup->findChild<QRadioButton*>("optLandscape")->click();
    // The orientation pictures swap as soon as landscape is clicked, before OK.
    QVERIFY(setup->findChild<QWidget*>("imgLandscape")->isVisible());
    QVERIFY(!setup->findChild<QWidget*>("imgPortrait")->isVisible());
    setup->findChild<QPushButton*>("cmdOK")->click();
    QTRY_VERIFY(!setup);
    // OK stores 4 for Manual Feed and 2 for landscape. It also stores -2 for the Medium that was
    // shown, replacing the seeded -3.
    QCOMPARE(storedText("PrinterSource"), QString("4"));
    QCOMPARE(storedText("PrinterOrientation"), QString("2"));
    QCOMPARE(storedText("PrinterQuality"), QString("-2"));
    QCOMPARE(storedText("PrinterDefault"), printer);
    QVERIFY(gui::messages().shown().isEmpty());

    // A fresh dialog reads the stored values back, closing the round trip.
    setup = gui::ctx().windows.create(gui::ctx(), "frmPageSetup");
    setup->setAttribute(Qt::WA_DeleteOnClose);
    setup->show();
    QCOMPARE(setup->findChild<QComboBox*>("cmbSource")->currentText(), QString("Manual Feed"));
    QVERIFY(setup->findChild<QRadioButton*>("optLandscape")->isChecked());
    // Cancel stores nothing.
    setup->findChild<QRadioButton*>("optPortrait")->click();
    setup->findChild<QPushButton*>("cmdCancel")->click();
    QTRY_VERIFY(!setup);
    // Still 2, though portrait was clicked before Cancel.
    QCOMPARE(storedText("PrinterOrientation"), QString("2"));

    // A printer that refuses Best (its finest is 600 dpi) stores -3, shown as Medium again.
    if (QPrinterInfo::availablePrinterNames().contains("PDF600")) {
        setup = gui::ctx().windows.create(gui::ctx(), "frmPageSetup");
        setup->setAttribute(Qt::WA_DeleteOnClose);
        setup->show();
        auto* names = setup->findChild<QComboBox*>("cmbName");
        names->setCurrentText("PDF600");
        setup->findChild<QComboBox*>("cmbQuality")->setCurrentText("Best");
        // Apply stores at once and keeps the dialog open, so the same window is used for
        // Properties next.
        setup->findChild<QPushButton*>("cmdApply")->click();
        QCOMPARE(storedText("PrinterDefault"), QString("PDF600"));
        QCOMPARE(storedText("PrinterQuality"), QString("-3"));
        // Properties: the system print dialog picks the printer; its choice is stored.
        QString title;
        // Starts true so the check below fails if the hook never runs.
        bool toFileOffered = true;
        // Captures by reference, so the hook is reset right after the click, while title and
        // toFileOffered are still alive.
        gui::printDialogHook() = [&](QPrintDialog& dialog) {
            title = dialog.windowTitle();
            toFileOffered = dialog.testOption(QAbstractPrintDialog::PrintToFile);
            // Switching the dialog's printer back to the queue is the choice that the setup then
            // shows and stores.
            dialog.printer()->setPrinterName(printer);
            return true;
        };
        setup->findChild<QPushButton*>("cmdProp")->click();
        gui::printDialogHook() = nullptr;
        QCOMPARE(title, QString("vellZip Manager - Printer Properties"));
        QVERIFY(!toFileOffered);
        QCOMPARE(names->currentText(), printer);
        QCOMPARE(storedText("PrinterDefault"), printer);
        // With the queue picked through Properties the quality is stored as -4, which a new dialog
        // shows as Best.
        QCOMPARE(storedText("PrinterQuality"), QString("-4"));
        setup->close();
        QTRY_VERIFY(!setup);
        // Never shown: the combo already reflects the stored quality when the window is created.
        setup = gui::ctx().windows.create(gui::ctx(), "frmPageSetup");
        setup->setAttribute(Qt::WA_DeleteOnClose);
        QCOMPARE(setup->findChild<QComboBox*>("cmbQuality")->currentText(), QString("Best"));
        setup->close();
        QTRY_VERIFY(!setup);
    }

    // A stored printer that is gone is ignored at the next load.
    QVERIFY(reg.SetValue("PrinterDefault", 1, QString("NoSuchPrinter")));
    gui::LoadPrinterSettings(gui::ctx());
    QVERIFY(!gui::applicationPrinter().settingsLoaded);
    // The device stays the queue loaded earlier, since the missing printer was not taken.
    QCOMPARE(gui::applicationPrinter().device, printer);
    // The later cases print upright at medium quality (Best would rasterise reports at 1200 dpi).
    QVERIFY(reg.SetValue("PrinterDefault", 1, printer));
    QVERIFY(reg.SetValue("PrinterOrientation", 4, 1));
    QVERIFY(reg.SetValue("PrinterQuality", 4, -2));
    // Reloads so the application printer itself, not just the stored values, is set for the next
    // case.
    gui::LoadPrinterSettings(gui::ctx());
}

void tst_Printing::mapViewerPreviewPrintSave()
{
    const QString bmp = m_env.tempPath() + "saved map.bmp";
    // Saved as BMP so File > Open reads back exactly the 960 x 480 picture.
    QVERIFY(mapPicture().save(bmp, "BMP"));

    // File > Open of a saved map picture opens the viewer on it.
    gui::fileDialog().setNextFileName(bmp);
    gui::mainWindow()->findChild<QAction*>("mnuFileOpen")->trigger();
    auto* viewer = qobject_cast<gui::frmDocument*>(gui::mainWindow()->activeChild());
    QVERIFY(viewer);
    QCOMPARE(viewer->windowTitle(), "vellZip Manager - Map Viewer (" + bmp + ")");
    QCOMPARE(viewer->picture().size(), QSize(960, 480));

    // Preview: scaled to fit and centred.
    gui::mainWindow()->findChild<QAction*>("mnuFilePrintPreview")->trigger();
    auto* preview = qobject_cast<gui::frmPrintPreview*>(gui::mainWindow()->activeChild());
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), QString("vellZip Manager - Print Preview"));
    QVERIFY(!preview->picPreview()->canvas.isNull());
    preview->findChild<QCheckBox*>("chkScale")->click();
    preview->findChild<QCheckBox*>("chkCenter")->click();
    preview->findChild<QCheckBox*>("chkShowPrint")->click();
    // Read after the three clicks, so the layout reflects fitting, centring and the printable
    // outline.
    print::Layout laid = preview->lastLayout();
    // The 1e-9 slack allows for rounding when fitting makes the picture exactly as wide as the
    // printable area.
    QVERIFY2(laid.picture.width() <= laid.printable.width() + 1e-9, qPrintable(QString::number(laid.picture.width())));
    // Layout values are in inches. The page is rebuilt as the printable rect's far edge plus its
    // near margin, which takes the right and bottom margins to equal the left and top.
    const QRectF page(0, 0, laid.printable.right() + laid.printable.left(),
                      laid.printable.bottom() + laid.printable.top());
    QVERIFY(qAbs(laid.picture.center().x() - page.center().x()) < 1e-6);
    QVERIFY(qAbs(laid.picture.center().y() - page.center().y()) < 1e-6);
    QCOMPARE(preview->findChild<QLineEdit*>("txtWidth")->text(), laid.width);
    QVERIFY(preview->findChild<QLineEdit*>("txtScale")->text().endsWith('%'));
    // The page picture has the page's shape.
    const QSize shown = preview->picPreview()->size();
    // The preview's aspect must be within 0.02 of the page's; for 8.5 x 11 inches that is about
    // 0.773.
    QVERIFY(qAbs(double(shown.width()) / shown.height() - page.width() / page.height()) < 0.02);

    // Typing: "12a" does not redraw, "75%" does.
    preview->findChild<QCheckBox*>("chkScale")->click();
    auto* txtScale = preview->findChild<QLineEdit*>("txtScale");
    const QString before = preview->lastLayout().width;
    // Neither "12a" nor "7%5" is accepted as a scale, so the layout width stays as it was.
    txtScale->setText("12a");
    QCOMPARE(preview->lastLayout().width, before);
    txtScale->setText("7%5");
    QCOMPARE(preview->lastLayout().width, before);
    // 50% of the 10 x 5 inch picture gives 5.00 x 2.50 inches.
    txtScale->setText("50%");
    QCOMPARE(preview->findChild<QLineEdit*>("txtWidth")->text(), QString("5.00"));
    QCOMPARE(preview->findChild<QLineEdit*>("txtHeight")->text(), QString("2.50"));

    // Page setup from the preview: landscape, and the page picture turns.
    bool setupShown = false;
    // Answers the page setup when the button below opens it modally: turns it landscape and
    // presses OK.
    whenModal(this, "frmPageSetup", [&setupShown](QWidget* w) {
        setupShown = true;
        w->findChild<QRadioButton*>("optLandscape")->click();
        w->findChild<QPushButton*>("cmdOK")->click();
    });
    preview->findChild<QPushButton*>("cmdPage")->click();
    QVERIFY(setupShown);
    // With no printer installed there is none to store.
    if (cupsPrinter().isEmpty()) {
        QCOMPARE(gui::messages().shown().size(), 1);
        // The doubled space is where the empty printer name falls inside the message.
        QCOMPARE(gui::messages().shown().first().text, QString("Cannot Set  as Default"));
        gui::messages().clearShown();
    }
    laid = preview->lastLayout();
    const double pageW = laid.printable.right() + laid.printable.left();
    const double pageH = laid.printable.bottom() + laid.printable.top();
    // Only a real queue turns the page; without one the orientation is not checked.
    if (!cupsPrinter().isEmpty()) {
        QVERIFY2(pageW > pageH, qPrintable(QString("%1 x %2").arg(pageW).arg(pageH)));
        QVERIFY(preview->picPreview()->width() > preview->picPreview()->height());
    }

    // Print from the preview: one page of the page's size, the picture where the preview put it.
    const QString fallback = m_env.tempPath() + "preview.pdf";
    answerPrintDialog(fallback);
    // One second back keeps a file stamped in the same second from failing the modified-time test.
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    // Printing closes the preview. The guard turns null then, while the raw pointer would dangle.
    QPointer<gui::frmPrintPreview> guard(preview);
    preview->findChild<QPushButton*>("cmdPrint")->click();
    QTRY_VERIFY(!guard);
    const QString pdf = printedFile(started, fallback);
    QVERIFY2(!pdf.isEmpty(), "no printed PDF");
    const PdfFacts facts = pdfFacts(pdf);
    QCOMPARE(facts.pages, 1);
    // A landscape page may come out as the paper lies, turned a quarter: read it turned back.
    const bool asLaid = qAbs(facts.size.width() - pageW * 72) < 1.5 && qAbs(facts.size.height() - pageH * 72) < 1.5;
    const bool turned = qAbs(facts.size.width() - pageH * 72) < 1.5 && qAbs(facts.size.height() - pageW * 72) < 1.5;
    QVERIFY2(asLaid || turned, qPrintable(QString("%1 x %2 pts").arg(facts.size.width()).arg(facts.size.height())));
    QImage rendered = renderPage(pdf, m_env.tempPath() + "page");
    if (turned && !asLaid)
        rendered = rendered.transformed(QTransform().rotate(90));
    const QRect ink = inkBox(rendered);
    // The outline of the printable area is drawn too; the picture is the box inside it.
    const QRectF expected(laid.picture.x() * 72, laid.picture.y() * 72, laid.picture.width() * 72,
                          laid.picture.height() * 72);
    const QRectF outline(laid.printable.x() * 72, laid.printable.y() * 72, laid.printable.width() * 72,
                         laid.printable.height() * 72);
    // The printable outline is the outermost ink, so only its top-left corner is compared, within
    // 2 pixels.
    QVERIFY2(qAbs(ink.left() - outline.left()) <= 2 && qAbs(ink.top() - outline.top()) <= 2,
             qPrintable(QString("ink %1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
    // Inside the picture's box: its red quarter at the top left; just outside it: white paper.
    const QPoint red = expected.topLeft().toPoint() + QPoint(int(expected.width() / 4), int(expected.height() / 4));
    QVERIFY2(qRed(rendered.pixel(red)) > 150 && qGreen(rendered.pixel(red)) < 80, "picture not where previewed");
    // Mid-height and 4 pixels past the picture's right edge lies clear of its 4-pixel frame, so it
    // must be paper white.
    const QPoint beside = expected.topRight().toPoint() + QPoint(4, int(expected.height() / 2));
    QCOMPARE(qGray(rendered.pixel(beside)), 255);
    // Only queue output is removed; the fallback stays in the temporary folder.
    if (pdf != fallback)
        QFile::remove(pdf);

    // Save as JPEG (no extension given) and as bitmap, through File > Save.
    gui::fileDialog().setNextFileName(m_env.tempPath() + "out");
    gui::mainWindow()->findChild<QAction*>("mnuFileSave")->trigger();
    QImageReader jpeg(m_env.tempPath() + "out.jpg");
    jpeg.setDecideFormatFromContent(true);
    QCOMPARE(jpeg.format(), QByteArray("jpeg"));
    QCOMPARE(jpeg.size(), QSize(960, 480));
    gui::fileDialog().setNextFileName(m_env.tempPath() + "out.bmp");
    gui::mainWindow()->findChild<QAction*>("mnuFileSave")->trigger();
    QImageReader bitmap(m_env.tempPath() + "out.bmp");
    bitmap.setDecideFormatFromContent(true);
    QCOMPARE(bitmap.format(), QByteArray("bmp"));
    // BMP is lossless, so the saved file equals the drawn picture pixel for pixel once both are
    // RGB32.
    QCOMPARE(QImage(m_env.tempPath() + "out.bmp"), mapPicture().convertToFormat(QImage::Format_RGB32));
    QVERIFY(gui::messages().shown().isEmpty());

    // File > Print from the viewer prints through a hidden preview, by the same settings.
    const QString printFallback = m_env.tempPath() + "viewer.pdf";
    answerPrintDialog(printFallback);
    const QDateTime printStarted = QDateTime::currentDateTime().addSecs(-1);
    gui::mainWindow()->findChild<QAction*>("mnuFilePrint")->trigger();
    const QString viewerPdf = printedFile(printStarted, printFallback);
    QVERIFY2(!viewerPdf.isEmpty(), "nothing printed from the viewer");
    QCOMPARE(pdfFacts(viewerPdf).pages, 1);
    if (viewerPdf != printFallback)
        QFile::remove(viewerPdf);
    // The hidden preview is gone afterwards, leaving the viewer as the only child.
    QCOMPARE(gui::mainWindow()->childWindows().size(), 1);

    // A picture that cannot be read leaves the new viewer empty.
    QFile bad(m_env.tempPath() + "bad.jpg");
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    // A file holding plain text under a .jpg name.
    gui::fileDialog().setNextFileName(bad.fileName());
    gui::mainWindow()->findChild<QAction*>("mnuFileOpen")->trigger();
    auto* empty = qobject_cast<gui::frmDocument*>(gui::mainWindow()->activeChild());
    // A new window still opens when the read fails, and it is not the first viewer.
    QVERIFY(empty && empty != viewer);
    QVERIFY(empty->picture().isNull());
}

void tst_Printing::reportPrintsAsText()
{
    // Upright pages (an earlier case stored landscape).
    QVERIFY(app::vellRegMgr(gui::settings()).SetValue("PrinterOrientation", 4, 1));
    gui::LoadPrinterSettings(gui::ctx());
    // The loop keeps the last report browser among the children.
    QVERIFY(gui::runCommand("GenerateReport", {{"zip", "89101"}, {"template", "demographics.htm"}}));
    gui::frmRptBrowser* browser = nullptr;
    for (QWidget* w : gui::mainWindow()->childWindows())
        if (auto* b = qobject_cast<gui::frmRptBrowser*>(w))
            browser = b;
    QVERIFY(browser);
    // The page loads asynchronously; its title appears once the report has loaded, within 30
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(browser->view()->title(), QString("ZIP Code Demographics"), 30000);

    const QString pdf = m_env.tempPath() + "report.pdf";
    QSizeF pageSize;
    // This hook always writes a PDF file, queue or not. It records the dialog's full page size in
    // points for comparison with pdfinfo's.
    gui::printDialogHook() = [&](QPrintDialog& dialog) {
        dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog.printer()->setOutputFileName(pdf);
        pageSize = dialog.printer()->pageLayout().fullRectPoints().size();
        return true;
    };
    QVERIFY(browser->fPrint());
    const PdfFacts facts = pdfFacts(pdf);
    // A width within 1.5 points shows the PDF was made on the printer's paper, not some default
    // size.
    QVERIFY(facts.pages >= 1);
    QVERIFY2(qAbs(facts.size.width() - pageSize.width()) < 1.5,
             qPrintable(QString("%1 vs %2").arg(facts.size.width()).arg(pageSize.width())));
    // Finding the ZIP in extracted text shows the report printed as text, not as a picture.
    const QString text = run("pdftotext", {"-layout", pdf, "-"});
    QVERIFY2(text.contains("89101"), qPrintable(text.left(400)));
    // Every word stands inside the page's width.
    const QString boxes = run("pdftotext", {"-bbox", pdf, "-"});
    // -bbox gives one word element with its box in points per word. Only xMin and xMax are
    // captured, and xMax is checked against the page width.
    const QRegularExpression word("<word xMin=\"([\\d.]+)\" yMin=\"[\\d.]+\" xMax=\"([\\d.]+)\"");
    int words = 0;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const auto m = it.next();
        ++words;
        QVERIFY2(m.captured(2).toDouble() <= facts.size.width(), qPrintable(m.captured(0)));
    }
    // More than 10 words keeps a nearly empty extraction from passing the loop with nothing
    // checked.
    QVERIFY(words > 10);

    // On the printer queue: pages of the printer's paper, the report inside the printable width.
    if (!cupsPrinter().isEmpty())
        printsOnQueue(browser);
    // A QVERIFY in printsOnQueue returns only from that helper, so its failure is caught here
    // before going on.
    if (QTest::currentTestFailed())
        return;

    // A long report runs onto as many pages as it needs.
    QFile longPage(m_env.tempPath() + "long.htm");
    QVERIFY(longPage.open(QIODevice::WriteOnly));
    longPage.write("<html><head><title>Long</title></head><body><table>");
    // 300 rows must run past two pages; the first and last rows must both appear in the text.
    for (int row = 1; row <= 300; ++row)
        longPage.write(QString("<tr><td>Row %1</td><td>Springfield</td></tr>").arg(row).toUtf8());
    longPage.write("</table></body></html>");
    longPage.close();
    // Loading into the same browser replaces the report, so fPrint prints the long page.
    browser->view()->load(QUrl::fromLocalFile(longPage.fileName()));
    QTRY_COMPARE_WITH_TIMEOUT(browser->view()->title(), QString("Long"), 30000);
    const QString longPdf = m_env.tempPath() + "long.pdf";
    gui::printDialogHook() = [&](QPrintDialog& dialog) {
        dialog.printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog.printer()->setOutputFileName(longPdf);
        return true;
    };
    QVERIFY(browser->fPrint());
    QVERIFY(pdfFacts(longPdf).pages > 2);
    const QString longText = run("pdftotext", {longPdf, "-"});
    QVERIFY(longText.contains("Row 1"));
    QVERIFY(longText.contains("Row 300"));
}

void tst_Printing::printsOnQueue(gui::frmRptBrowser* browser)
{
    QSizeF pageSize;
    // No output file is set, so the job goes to the chosen queue; the hook only records the page
    // size.
    gui::printDialogHook() = [&](QPrintDialog& dialog) {
        pageSize = dialog.printer()->pageLayout().fullRectPoints().size();
        return true;
    };
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(browser->fPrint());
    // An empty fallback is enough, because a queue exists whenever this runs, so printedFile polls
    // the queue folder.
    const QString queued = printedFile(started, QString());
    QVERIFY(!queued.isEmpty());
    const PdfFacts onPaper = pdfFacts(queued);
    QVERIFY(onPaper.pages >= 1);
    QVERIFY2(qAbs(onPaper.size.width() - pageSize.width()) < 1.5,
             qPrintable(QString("%1 vs %2").arg(onPaper.size.width()).arg(pageSize.width())));
    const QImage first = renderPage(queued, m_env.tempPath() + "report");
    const QRect ink = inkBox(first);
    // Ink must stop more than 5 pixels (points) short of the right edge, so no text runs off the
    // paper.
    QVERIFY2(!ink.isEmpty() && ink.right() < first.width() - 5, qPrintable(QString::number(ink.right())));
    // Removed so a later poll cannot take this job as the newest file.
    QFile::remove(queued);
}

QTEST_MAIN(tst_Printing)
#include "tst_printing.moc"
