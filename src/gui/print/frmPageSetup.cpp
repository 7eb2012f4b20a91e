/*
 * Lets the user pick the application's printer, paper source, quality and orientation, and store
 * them. The constructor resets the working values from the loaded ones, then fills the controls
 * from the loaded strings. ApplyPageSetup pushes the controls into the application printer through
 * its validating setters, and SetDefaultPrinter stores the result and loads it again. Apply, OK
 * and Properties call both, in that order, while choosing a name in the list only applies. Cancel
 * stores nothing.
 */
#include "gui/print/frmPageSetup.h"

#include "core/print/PrinterSettings.h"
#include "gui/app/AppContext.h"
#include "gui/app/WindowPosition.h"
#include "gui/print/ApplicationPrinter.h"
#include "gui/reports/PrintDialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace vz::gui {

namespace {

/// A sheet of paper with a few lines of text, upright or on its side.
QPixmap orientationPicture(bool landscape)
{
    // Portrait is 32 by 44 pixels and landscape swaps them; the pixmap is 2 pixels larger so the
    // outline's right and bottom edges fit.
    const QSize sheet = landscape ? QSize(44, 32) : QSize(32, 44);
    QPixmap pixmap(sheet.width() + 2, sheet.height() + 2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(QRect(QPoint(0, 0), sheet));
    p.setPen(QPen(Qt::darkGray, 2));
    // Text lines are drawn every 6 pixels from y = 8 while y stays below the height minus 4: six
    // lines (8 to 38) upright, four (8 to 26) on its side.
    for (int y = 8; y < sheet.height() - 4; y += 6)
        p.drawLine(5, y, sheet.width() - 5, y);
    p.setPen(Qt::black);
    QFont f = p.font();
    f.setPixelSize(16);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(QPoint(0, 0), sheet), Qt::AlignCenter, QStringLiteral("A"));
    return pixmap;
}

int storedNumber(const QString& text)
{
    // 0 for text that is not a number, such as an empty loaded value.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

frmPageSetup::frmPageSetup(AppContext& context, QWidget* parent) : QWidget(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("frmPageSetup"));
    setWindowTitle(QStringLiteral("vellZip Manager - Page Setup"));
    setBorderStyle(this, FixedDialog);
    buildUi();
    // Working orientation, source and quality are set again from the loaded values before the
    // controls are filled.
    ApplyPrinterSettings();
    fill();
}

QWidget* frmPageSetup::create(AppContext& context, const QVariantMap& args)
{
    (void)args;
    return new frmPageSetup(context);
}

void frmPageSetup::buildUi()
{
    auto* printer = new QGroupBox(QStringLiteral(" Printer "), this);
    printer->setObjectName(QStringLiteral("fraPrinter"));
    auto* pg = new QGridLayout(printer);
    m_cmbName = new QComboBox(printer);
    m_cmbName->setObjectName(QStringLiteral("cmbName"));
    m_cmbName->setMinimumWidth(220);
    m_lblType = new QLabel(printer);
    m_lblType->setObjectName(QStringLiteral("lblType"));
    m_lblStatus = new QLabel(printer);
    m_lblStatus->setObjectName(QStringLiteral("lblStatus"));
    m_cmdProp = new QPushButton(QStringLiteral("Properties"), printer);
    m_cmdProp->setObjectName(QStringLiteral("cmdProp"));
    pg->addWidget(new QLabel(QStringLiteral("Name:"), printer), 0, 0);
    pg->addWidget(m_cmbName, 0, 1);
    pg->addWidget(m_cmdProp, 0, 2);
    pg->addWidget(new QLabel(QStringLiteral("Type:"), printer), 1, 0);
    pg->addWidget(m_lblType, 1, 1, 1, 2);
    pg->addWidget(new QLabel(QStringLiteral("Port:"), printer), 2, 0);
    // The Port row shows the printer's location as Qt reports it.
    pg->addWidget(m_lblStatus, 2, 1, 1, 2);

    auto* paper = new QGroupBox(QStringLiteral(" Paper "), this);
    paper->setObjectName(QStringLiteral("fraPaper"));
    auto* ag = new QGridLayout(paper);
    m_cmbSource = new QComboBox(paper);
    m_cmbSource->setObjectName(QStringLiteral("cmbSource"));
    m_cmbQuality = new QComboBox(paper);
    m_cmbQuality->setObjectName(QStringLiteral("cmbQuality"));
    ag->addWidget(new QLabel(QStringLiteral("Source:"), paper), 0, 0);
    ag->addWidget(m_cmbSource, 0, 1);
    ag->addWidget(new QLabel(QStringLiteral("Quality:"), paper), 1, 0);
    ag->addWidget(m_cmbQuality, 1, 1);

    auto* orientation = new QGroupBox(QStringLiteral(" Orientation "), this);
    orientation->setObjectName(QStringLiteral("fraOrientation"));
    auto* og = new QHBoxLayout(orientation);
    // The picture stands 165 twips from the frame's left edge, centred in its height.
    og->setContentsMargins(logicalDpiX() * 165 / 1440, 6, 6, 6);
    m_imgPortrait = new QLabel(orientation);
    m_imgPortrait->setObjectName(QStringLiteral("imgPortrait"));
    m_imgPortrait->setPixmap(orientationPicture(false));
    m_imgLandscape = new QLabel(orientation);
    m_imgLandscape->setObjectName(QStringLiteral("imgLandscape"));
    m_imgLandscape->setPixmap(orientationPicture(true));
    // 48 by 48 holds either picture (34 by 46 or 46 by 34) in the same space.
    for (QLabel* img : {m_imgPortrait, m_imgLandscape}) {
        img->setFixedSize(48, 48);
        img->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    auto* choices = new QVBoxLayout;
    m_optPortrait = new QRadioButton(QStringLiteral("Portrait"), orientation);
    m_optPortrait->setObjectName(QStringLiteral("optPortrait"));
    m_optLandscape = new QRadioButton(QStringLiteral("Landscape"), orientation);
    m_optLandscape->setObjectName(QStringLiteral("optLandscape"));
    choices->addWidget(m_optPortrait);
    choices->addWidget(m_optLandscape);
    // Both pictures share the row; showOrientation keeps exactly one of them visible.
    og->addWidget(m_imgPortrait, 0, Qt::AlignVCenter);
    og->addWidget(m_imgLandscape, 0, Qt::AlignVCenter);
    og->addLayout(choices, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Buttons are placed after the stretch in the order they are made, so they sit right-aligned
    // as OK, Cancel, Apply.
    auto button = [this, buttons](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    QPushButton* ok = button("cmdOK", QStringLiteral("OK"));
    QPushButton* cancel = button("cmdCancel", QStringLiteral("Cancel"));
    QPushButton* apply = button("cmdApply", QStringLiteral("Apply"));
    ok->setDefault(true);

    auto* lower = new QHBoxLayout;
    lower->addWidget(paper, 1);
    lower->addWidget(orientation, 1);
    auto* column = new QVBoxLayout(this);
    column->addWidget(printer);
    column->addLayout(lower);
    column->addLayout(buttons);

    // activated fires only on the user's choice, not on setCurrentIndex in fill, so filling the
    // list applies nothing.
    connect(m_cmbName, &QComboBox::activated, this, [this] { ApplyPageSetup(m_cmbName->currentText()); });
    // A switch toggles both buttons, so showOrientation runs twice; the result depends only on the
    // landscape button.
    connect(m_optPortrait, &QRadioButton::toggled, this, &frmPageSetup::showOrientation);
    connect(m_optLandscape, &QRadioButton::toggled, this, &frmPageSetup::showOrientation);
    connect(m_cmdProp, &QPushButton::clicked, this, &frmPageSetup::propertiesClicked);
    // Applied before storing, so the stored settings are the ones now on screen.
    connect(apply, &QPushButton::clicked, this, [this] {
        ApplyPageSetup(m_cmbName->currentText());
        SetDefaultPrinter();
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        ApplyPageSetup(m_cmbName->currentText());
        SetDefaultPrinter();
        close();
    });
    // Closes without storing; a printer already applied by choosing it in the list remains the
    // application's printer.
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
}

void frmPageSetup::fill()
{
    const ApplicationPrinter& p = applicationPrinter();
    m_cmbName->addItems(QPrinterInfo::availablePrinterNames());
    // Exact, case-sensitive match against the installed names; -1 when the current device is not
    // among them.
    m_cmbName->setCurrentIndex(m_cmbName->findText(p.device, Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (m_cmbName->currentIndex() < 0)
        m_cmbName->setEditText(p.device);
    // An unknown or empty name gives an empty printer info, so both labels are blank.
    const QPrinterInfo info = QPrinterInfo::printerInfo(p.device);
    m_lblType->setText(info.makeAndModel());
    m_lblStatus->setText(info.location());

    m_cmbQuality->addItems({QStringLiteral("Draft"), QStringLiteral("Medium"), QStringLiteral("Best")});
    // The combos follow the loaded strings, not the working values, so they show what is stored.
    m_cmbQuality->setCurrentText(print::qualityName(storedNumber(p.loadedQuality)));
    m_cmbSource->addItems({QStringLiteral("Manual Feed"), QStringLiteral("Automatic")});
    m_cmbSource->setCurrentText(print::sourceName(storedNumber(p.loadedSource)));
    // Anything but landscape, malformed text included, selects portrait.
    if (storedNumber(p.loadedOrientation) == print::kLandscape)
        m_optLandscape->setChecked(true);
    else
        m_optPortrait->setChecked(true);
    // Called directly so the pictures are right whether or not a toggle fired.
    showOrientation();
}

void frmPageSetup::showOrientation()
{
    m_imgLandscape->setVisible(m_optLandscape->isChecked());
    m_imgPortrait->setVisible(!m_optLandscape->isChecked());
}

void frmPageSetup::ApplyPageSetup(const QString& name)
{
    // selectPrinter refuses a name that is not installed, and the current device then stays.
    const QString device = name.isEmpty() ? applicationPrinter().device : name;
    (void)selectPrinter(device);
    const int quality = print::qualityNumber(m_cmbQuality->currentText());
    // If the printer refuses best because its finest resolution is too low, the reduced best
    // number is tried instead; a refused draft or medium just keeps the previous quality.
    if (!setPrinterQuality(quality) && quality == print::kQualityBest)
        (void)setPrinterQuality(print::kQualityBestRefused);
    (void)setPrinterSource(print::sourceNumber(m_cmbSource->currentText()));
    (void)setPrinterOrientation(m_optLandscape->isChecked() ? print::kLandscape : print::kPortrait);
    // The labels describe the device actually in effect, which is not the typed name when that
    // name was refused.
    const QPrinterInfo info = QPrinterInfo::printerInfo(applicationPrinter().device);
    m_lblType->setText(info.makeAndModel());
    m_lblStatus->setText(info.location());
}

void frmPageSetup::SetDefaultPrinter()
{
    const QString name = m_cmbName->currentText();
    // Short-circuits: the printer is selected only once its name is found installed, and stored
    // only once selected. SavePrinterSettings answers true when there is no settings key, so that
    // case shows no message.
    if (!printerInstalled(name) || !selectPrinter(name) || !SavePrinterSettings(m_ctx))
        m_ctx.messages.showMessage(QStringLiteral("Cannot Set ") + name + QStringLiteral(" as Default"), 1);
}

void frmPageSetup::propertiesClicked()
{
    // Prepared from the application's settings so the dialog opens on them.
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("vellZip Manager - Printer Properties"));
    // The dialog only picks a queue and its options here, so output to a file is not offered.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // The list follows the dialog only when the dialog was accepted and its printer is installed.
    if (execPrintDialog(dialog) && selectPrinter(printer.printerName())) {
        const int at = m_cmbName->findText(printer.printerName(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at >= 0)
            m_cmbName->setCurrentIndex(at);
    }
    // Runs whether or not the dialog was accepted; the empty name uses the device just selected,
    // and the window's settings are stored either way.
    ApplyPageSetup(QString());
    SetDefaultPrinter();
}

void frmPageSetup::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Centred on the first show only; later shows keep wherever the user moved the window.
    if (m_centred)
        return;
    m_centred = true;
    // Sized first so that rect() is the final size when centring.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace vz::gui
