/*
 * Previews one picture laid out on the printer's page and prints it by the same routine. PPreview
 * copies the picture, and m_printer holds a printer set up as the application's. On every layout
 * or option change, redraw sizes the PagePicture to the page's shape and paints an offscreen
 * canvas through PrintRoutine. PrintRoutine also writes the computed scale, size and position back
 * into the boxes. m_busy starts true and is cleared by PPreview, so nothing redraws before a
 * picture arrives or while PrintRoutine rewrites the boxes. PPrint builds its own printer, shows
 * the print dialog and closes the window afterwards.
 */
#include "gui/print/frmPrintPreview.h"

#include "gui/app/AppContext.h"
#include "gui/app/ChildWindow.h"
#include "gui/app/WindowPosition.h"
#include "gui/print/ApplicationPrinter.h"
#include "gui/print/PrintRoutine.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace vz::gui {

namespace {

/// Pixels for a length in twips on this widget's screen.
int twips(const QWidget* w, double tw)
{
    // 1440 twips make an inch, so at 96 dpi 5000 twips give lround(333.3) = 333 pixels.
    return static_cast<int>(std::lround(tw * w->logicalDpiX() / 1440.0));
}

} // namespace

void PagePicture::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Only the region being repainted is cleared; the canvas is drawn whole from the origin and
    // clipped to that region by the painter.
    painter.fillRect(event->rect(), Qt::white);
    if (!canvas.isNull())
        painter.drawImage(0, 0, canvas);
    painter.setPen(Qt::darkGray);
    // The outline is pulled in by one pixel because a one-pixel pen around rect() would fall
    // outside the widget on its right and bottom edges.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

frmPrintPreview::frmPrintPreview(AppContext& context, QWidget* parent) : QWidget(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("frmPrintPreview"));
    setWindowTitle(QStringLiteral("vellZip Manager - Print Preview"));
    buildUi();
    // At 96 dpi this is 333 by 453 pixels.
    setMinimumSize(twips(this, 5000), twips(this, 6800));
    // Called after the widgets exist, so a printer is ready for the first layOutWindow; redraw
    // returns early while m_printer is null.
    refreshPrinter();
}

frmPrintPreview::~frmPrintPreview() = default;

QWidget* frmPrintPreview::create(AppContext& context, const QVariantMap& args)
{
    (void)args;
    return new frmPrintPreview(context);
}

void frmPrintPreview::buildUi()
{
    m_picPreview = new PagePicture(this);
    m_picPreview->setObjectName(QStringLiteral("picPreview"));

    m_options = new QWidget(this);
    m_options->setObjectName(QStringLiteral("fraOptions"));
    auto* column = new QVBoxLayout(m_options);
    column->setContentsMargins(0, 0, 0, 0);

    auto box = [this](const char* name, const QString& caption) {
        auto* b = new QCheckBox(caption, m_options);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QCheckBox::clicked, this, &frmPrintPreview::optionClicked);
        return b;
    };
    auto text = [this](const char* name, const QString& initial) {
        auto* t = new QLineEdit(initial, m_options);
        t->setObjectName(QString::fromLatin1(name));
        connect(t, &QLineEdit::textChanged, this, &frmPrintPreview::textChanged);
        return t;
    };

    auto* scaleGroup = new QGroupBox(QStringLiteral("Scale (inches) "), m_options);
    scaleGroup->setObjectName(QStringLiteral("fraScale"));
    auto* sg = new QGridLayout(scaleGroup);
    m_chkScale = box("chkScale", QStringLiteral("Scale to Fit"));
    m_txtScale = text("txtScale", QStringLiteral("100%"));
    m_chkConstrain = box("chkConstrain", QStringLiteral("Constrain Proportions"));
    m_txtWidth = text("txtWidth", QString());
    m_txtHeight = text("txtHeight", QString());
    sg->addWidget(m_chkScale, 0, 0, 1, 2);
    sg->addWidget(new QLabel(QStringLiteral("Scale:"), scaleGroup), 1, 0);
    sg->addWidget(m_txtScale, 1, 1);
    sg->addWidget(m_chkConstrain, 2, 0, 1, 2);
    sg->addWidget(new QLabel(QStringLiteral("Width:"), scaleGroup), 3, 0);
    sg->addWidget(m_txtWidth, 3, 1);
    sg->addWidget(new QLabel(QStringLiteral("Height:"), scaleGroup), 4, 0);
    sg->addWidget(m_txtHeight, 4, 1);

    auto* posGroup = new QGroupBox(QStringLiteral("Position (inches) "), m_options);
    posGroup->setObjectName(QStringLiteral("fraPosition"));
    auto* pg = new QGridLayout(posGroup);
    m_chkCenter = box("chkCenter", QStringLiteral("Center Image"));
    m_txtLeft = text("txtLeft", QStringLiteral("0"));
    m_txtTop = text("txtTop", QStringLiteral("0"));
    pg->addWidget(m_chkCenter, 0, 0, 1, 2);
    pg->addWidget(new QLabel(QStringLiteral("Left:"), posGroup), 1, 0);
    pg->addWidget(m_txtLeft, 1, 1);
    pg->addWidget(new QLabel(QStringLiteral("Top:"), posGroup), 2, 0);
    pg->addWidget(m_txtTop, 2, 1);

    m_chkShowPrint = box("chkShowPrint", QStringLiteral("Highlight Printable Area"));
    m_cmdPrint = new QPushButton(QStringLiteral("Print"), m_options);
    m_cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    m_cmdPage = new QPushButton(QStringLiteral("Page Setup"), m_options);
    m_cmdPage->setObjectName(QStringLiteral("cmdPage"));
    // Print uses the stored copy, and PPrint asks ChildFrame to close the window afterwards
    // whether or not anything printed.
    connect(m_cmdPrint, &QPushButton::clicked, this, [this] { PPrint(m_p); });
    connect(m_cmdPage, &QPushButton::clicked, this, &frmPrintPreview::pageSetupClicked);

    column->addWidget(scaleGroup);
    column->addWidget(posGroup);
    column->addWidget(m_chkShowPrint);
    column->addSpacing(8);
    column->addWidget(m_cmdPrint);
    column->addWidget(m_cmdPage);
    column->addStretch(1);
    // The column is at least 2800 twips wide (187 pixels at 96 dpi), or wider if its boxes need
    // it; layOutWindow takes this width away from the preview's room.
    m_options->setFixedWidth(qMax(m_options->sizeHint().width(), twips(this, 2800)));
}

void frmPrintPreview::refreshPrinter()
{
    // A fresh printer is made each time, so settings changed in Page Setup reach the next redraw.
    // Full page puts page coordinates at the paper's corner rather than at the printable area.
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    preparePrinter(*m_printer);
    m_printer->setFullPage(true);
}

void frmPrintPreview::PPreview(const QImage& picture)
{
    // Clearing m_busy here lets option edits and layOutWindow redraw from now on.
    m_busy = false;
    refreshPrinter();
    // The copy is deep, so later changes to the caller's image do not alter the preview.
    m_p = picture.copy();
    layOutWindow();
}

bool frmPrintPreview::PPrint(const QImage& picture)
{
    const QImage source = picture.copy();
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer);
    printer.setDocName(windowTitle());
    bool printed = false;
    // A null picture or a cancelled dialog skips printing; printed stays false and no error
    // message is shown.
    if (!source.isNull() && askToPrint(printer, this)) {
        // The dialog may have changed the page; the layout follows what the printer now holds.
        printer.setFullPage(true);
        QPainter painter;
        // PrintRoutine gets the printer's dots per inch as its units, where the preview passes
        // pixels per page inch.
        if (painter.begin(&printer)) {
            PrintRoutine(painter, printer.logicalDpiX(), printer.logicalDpiY(), printerMetrics(printer), source);
            printed = painter.end();
        }
        if (!printed)
            m_ctx.messages.showMessage(QStringLiteral("Printer error"), 2);
    }
    // The window closes on every path, a cancelled dialog included.
    ChildFrame(this).close();
    return printed;
}

void frmPrintPreview::PrintRoutine(QPainter& target, double unitsX, double unitsY, const print::PageMetrics& page,
                                   const QImage& source)
{
    // The flag stays set for the whole routine because the setText calls below fire textChanged,
    // which would otherwise start a nested redraw.
    m_busy = true;
    print::LayoutOptions options;
    options.scaleToFit = m_chkScale->isChecked();
    options.center = m_chkCenter->isChecked();
    options.scale = m_txtScale->text();
    options.left = m_txtLeft->text();
    options.top = m_txtTop->text();
    // The layout reads the boxes as typed and returns texts for every box; these are written back
    // so the boxes show what the layout used.
    m_layout = print::layOut(page, pictureSize(source), options);
    m_txtScale->setText(m_layout.scale);
    m_txtHeight->setText(m_layout.height);
    m_txtWidth->setText(m_layout.width);
    m_txtLeft->setText(m_layout.left);
    m_txtTop->setText(m_layout.top);
    drawLayout(target, unitsX, unitsY, m_layout, source, m_chkShowPrint->isChecked());
    m_busy = false;
}

void frmPrintPreview::redraw()
{
    // Nothing is drawn before PPreview or without a printer, and a page with no width or height
    // would divide by zero below.
    if (m_p.isNull() || !m_printer)
        return;
    const print::PageMetrics page = printerMetrics(*m_printer);
    if (page.W <= 0 || page.H <= 0)
        return;
    // The page picture takes the page's shape within the room the window gives it.
    const QSize room = m_picPreview->property("room").toSize();
    int width = room.width();
    int height = room.height();
    double fy = height / page.H;
    double fx = width / page.W;
    // For example, room 400x500 on an 8.5x11 page gives fy 45.45 and fx 47.06. fy is smaller, so
    // width shrinks to lround(8.5/11*500) = 386, fx becomes 386/8.5 = 45.41, and height stays 500.
    if (fy >= fx) {
        height = static_cast<int>(std::lround(page.H / page.W * width));
        fy = height / page.H;
    } else {
        width = static_cast<int>(std::lround(page.W / page.H * height));
        fx = width / page.W;
    }
    m_factorX = fx;
    m_factorY = fy;
    m_picPreview->resize(width, height);
    // A zero-size image would be null, so each side is at least one pixel.
    QImage canvas(qMax(width, 1), qMax(height, 1), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    // Text on the page picture scales like the picture: the font's points as page inches.
    QFont font = this->font();
    // A 9-point font at fy 45.45 becomes lround(9/72*45.45) = 6 pixels, and never less than 1.
    font.setPixelSize(qMax(1, static_cast<int>(std::lround(font.pointSizeF() / 72.0 * fy))));
    painter.setFont(font);
    PrintRoutine(painter, fx, fy, page, m_p);
    painter.end();
    // PagePicture paints the new canvas on its next paint event.
    m_picPreview->canvas = canvas;
    m_picPreview->update();
}

void frmPrintPreview::layOutWindow()
{
    // Hidden or minimised windows skip layout; showEvent and resizeEvent run it again later.
    if (!isVisible() || isMinimized())
        return;
    // 800 twips of height and 400 of width, plus the options column, are kept out of the preview;
    // at 96 dpi these are 53 and 27 pixels.
    const int previewHeight = height() - twips(this, 800);
    const int previewWidth = width() - twips(this, 400) - m_options->width();
    const QPoint topLeft(twips(this, 100), twips(this, 200));
    m_picPreview->move(topLeft);
    // The room is stored on the picture because redraw resizes the picture to the page's shape and
    // still needs the full space next time.
    m_picPreview->setProperty("room", QSize(qMax(previewWidth, 1), qMax(previewHeight, 1)));
    m_picPreview->resize(qMax(previewWidth, 1), qMax(previewHeight, 1));
    // The options sit 50 twips right of the preview and 100 twips higher than it.
    m_options->move(topLeft.x() + previewWidth + twips(this, 50), topLeft.y() - twips(this, 100));
    m_options->resize(m_options->width(), qMax(previewHeight, m_options->sizeHint().height()));
    // redraw is skipped while m_busy is set, which also covers the time before PPreview.
    if (!m_p.isNull() && !m_busy)
        redraw();
}

void frmPrintPreview::textChanged(const QString& text)
{
    // Edits are ignored while PrintRoutine rewrites the boxes, and for text that
    // print::acceptsInput rejects.
    if (m_busy || !print::acceptsInput(text))
        return;
    redraw();
}

void frmPrintPreview::optionClicked()
{
    if (!m_busy)
        redraw();
}

void frmPrintPreview::pageSetupClicked()
{
    // The page setup window runs modally; afterwards fSetupComplete rebuilds the printer and lays
    // the window out again.
    QWidget* setup = m_ctx.windows.create(m_ctx, QStringLiteral("frmPageSetup"));
    runModalWindow(setup, this);
    fSetupComplete();
}

bool frmPrintPreview::fSetupComplete()
{
    refreshPrinter();
    layOutWindow();
    return true;
}

void frmPrintPreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The saved position is restored on the first show only, so later shows keep where the user
    // moved the window.
    if (!m_positionRestored) {
        m_positionRestored = true;
        RestoreWindowPosition(m_ctx, this);
    }
    layOutWindow();
}

void frmPrintPreview::closeEvent(QCloseEvent* event)
{
    // Only a visible window's geometry is saved.
    if (isVisible())
        SaveWindowPosition(m_ctx, this);
    QWidget::closeEvent(event);
}

void frmPrintPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOutWindow();
}

} // namespace vz::gui
