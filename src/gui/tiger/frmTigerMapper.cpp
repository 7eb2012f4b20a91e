/*
 * Builds the TIGER map window by hand, places its controls in twips, and keeps the map view in its
 * text boxes, turning ZIP edits and pan, zoom, legend and refresh clicks into map downloads. A new
 * ZIP is looked up in the ZIP database; the view is centred and scaled, the main window's zoom
 * slider is moved, and RefreshMap is called. RefreshMap builds download options from the stored
 * settings and the fields, runs one MapDownload at a time through m_download, and disables the
 * controls. downloadFinished releases the download, loads the map image and enables the window
 * again. The picture commands work on m_picture and do nothing while a download runs.
 */
#include "gui/tiger/frmTigerMapper.h"

#include "core/areamaps/JpegWriter.h"
#include "core/common/Formats.h"
#include "core/data/ZipLookup.h"
#include "core/tiger/MapServerLauncher.h"
#include "core/tiger/ProxySettings.h"
#include "gui/app/AppContext.h"
#include "gui/app/AppRoutines.h"
#include "gui/app/BusyCursor.h"
#include "gui/app/ChildWindow.h"
#include "gui/app/Controls.h"
#include "gui/app/WindowPosition.h"
#include "gui/app/frmMain.h"
#include "gui/print/PicturePrint.h"
#include "gui/tiger/dlgPassword.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace vz::gui {

namespace {

// Zero or less means RefreshMap takes the time-out from NetTimeoutSeconds; a positive value is
// used as milliseconds. It is read when each download starts.
int g_timeoutForTesting = 0;

// kPanTips, kPanArrows and kPanCells share one index, 0 to 7, going from north counter-clockwise
// round the compass; pan() passes the same index on to tiger::Pan.
const char* const kPanTips[8] = {"Pan North", "Pan Northwest", "Pan West",      "Pan Southwest",
                                 "Pan South", "Pan Southeast", "Pan East",      "Pan Northeast"};
const char* const kPanArrows[8] = {"N", "NW", "W", "SW", "S", "SE", "E", "NE"};
// Where each pan button sits in the 3 x 3 compass grid.
const int kPanCells[8][2] = {{0, 1}, {0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}};

// The 130-pixel cap keeps each box inside the Geography frame, whose width buildUi fixes at 280.
QLineEdit* makeBox(const QString& name, const QString& text, const QString& toolTip = {})
{
    auto* box = new QLineEdit(text);
    box->setObjectName(name);
    box->setToolTip(toolTip);
    box->setMaximumWidth(130);
    return box;
}

} // namespace

// m_db is the shared ZIP database handle; closeEvent drops it, after which CenterOnZip reports the
// connection as unusable.
frmTigerMapper::frmTigerMapper(AppContext& context, QWidget* parent)
    : QWidget(parent), m_ctx(context), m_db(context.connections.ZipDB)
{
    setObjectName(QStringLiteral("frmTigerMapper"));
    setWindowTitle(QStringLiteral("vellZip Manager TIGER Maps"));
    buildUi();
    // Fills every view field except the ZIP box; no download starts until a ZIP arrives or a
    // button is clicked.
    writeView(tiger::initialMapView(QString()));

    // textChanged fires on every keystroke and on setText, so CenterOnZip runs each time and
    // returns early, clearing the city, until tiger::isZipToLookUp accepts the text.
    connect(m_txtZip, &QLineEdit::textChanged, this, &frmTigerMapper::CenterOnZip);
    connect(m_cmdLookup, &QPushButton::clicked, this, &frmTigerMapper::lookupClicked);
    connect(m_cmdZoomIn, &QPushButton::clicked, this, &frmTigerMapper::zoomIn);
    connect(m_command2, &QPushButton::clicked, this, &frmTigerMapper::zoomOut);
    connect(m_command1, &QPushButton::clicked, this, &frmTigerMapper::legendClicked);
    // i is captured by value, so each button pans in its own direction.
    for (int i = 0; i < 8; ++i)
        connect(m_cmdPan[static_cast<std::size_t>(i)], &QPushButton::clicked, this, [this, i] { pan(i); });
    connect(m_okButton, &QPushButton::clicked, this, &frmTigerMapper::refreshClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &frmTigerMapper::CancelDownload);
    connect(m_cmdClose, &QPushButton::clicked, this, &frmTigerMapper::closeClicked);
    // Cancel stays disabled while idle; setControlsEnabled turns it on only while a download runs.
    m_cancelButton->setEnabled(false);
}

// Disconnecting before cancel keeps any signal the cancel raises from calling into a window that
// is being destroyed. The lookup target is cleared only when it still points at this window's ZIP
// box, so the context is not left holding a box that is about to be deleted.
frmTigerMapper::~frmTigerMapper()
{
    if (m_download) {
        m_download->disconnect(this);
        m_download->cancel();
    }
    if (m_ctx.ZipLookupTarget == m_txtZip)
        m_ctx.ZipLookupTarget = nullptr;
}

QWidget* frmTigerMapper::create(AppContext& context, const QVariantMap&)
{
    return new frmTigerMapper(context);
}

void frmTigerMapper::setTimeoutForTesting(int milliseconds)
{
    g_timeoutForTesting = milliseconds;
}

// One inch is 1440 twips, so the result is tw times the logical DPI divided by 1440, rounded. At
// 96 DPI, 1200 twips gives 80 pixels.
int frmTigerMapper::twips(double tw) const
{
    return static_cast<int>(std::lround(tw * logicalDpiX() / 1440.0));
}

// The fields, pan grid and zoom row go into the Geography group box's grid layout. The picture
// label and the Refresh, Cancel and Close buttons are direct children that layOut places with
// setGeometry.
void frmTigerMapper::buildUi()
{
    m_picture1 = new QLabel(this);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setFrameShape(QFrame::Panel);
    m_picture1->setFrameShadow(QFrame::Sunken);
    m_picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_picture1->setStyleSheet(QStringLiteral("QLabel#Picture1 { background: white; }"));

    m_txtZip = makeBox(QStringLiteral("txtZip"), {});
    m_txtZip->setMaxLength(5);
    m_cmdLookup = makeButton(QStringLiteral("cmdLookup"), QStringLiteral("..."), QStringLiteral("Zip Code Lookup"));
    m_cmdLookup->setMaximumWidth(30);
    m_lblCity = new QLabel;
    m_lblCity->setObjectName(QStringLiteral("lblCity"));
    m_txtLat = makeBox(QStringLiteral("txtLat"), {});
    m_txtLon = makeBox(QStringLiteral("txtLon"), {});
    m_txtWid = makeBox(QStringLiteral("txtWid"), {});
    m_txtHgt = makeBox(QStringLiteral("txtHgt"), {});
    m_txtiWid = makeBox(QStringLiteral("txtiWid"), {});
    m_txtiHgt = makeBox(QStringLiteral("txtiHgt"), {});
    m_txtScale = makeBox(QStringLiteral("txtScale"), {}, QStringLiteral("Approximate Scale in Miles"));
    m_cmdZoomIn = makeButton(QStringLiteral("cmdZoomIn"), QStringLiteral("Zoom In"), QStringLiteral("Zoom In"));
    m_command2 = makeButton(QStringLiteral("Command2"), QStringLiteral("Zoom Out"), QStringLiteral("Zoom Out"));
    m_command1 =
        makeButton(QStringLiteral("Command1"), QStringLiteral("Legend"), QStringLiteral("Download and Display Map Legend"));
    for (std::size_t i = 0; i < m_cmdPan.size(); ++i) {
        m_cmdPan[i] = makeButton(QStringLiteral("cmdPan_%1").arg(i), QString::fromLatin1(kPanArrows[i]),
                                 QString::fromLatin1(kPanTips[i]));
        m_cmdPan[i]->setFixedWidth(36);
    }
    m_label7 = new QLabel(
        QStringLiteral("TIGER Maps may take a few moments to download depending on server loading and connection "
                       "speed.  Please be patient.  If the download has not completed in 30 seconds, you will be "
                       "given an opportunity to abort the transfer."));
    m_label7->setObjectName(QStringLiteral("Label7"));
    m_label7->setWordWrap(true);

    m_frame = new QGroupBox(QStringLiteral("Geography"), this);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(m_frame);
    int row = 0;
    auto* zipRow = new QHBoxLayout;
    zipRow->addWidget(m_txtZip);
    zipRow->addWidget(m_cmdLookup);
    grid->addWidget(new QLabel(QStringLiteral("Zip Code:")), row, 0);
    grid->addLayout(zipRow, row++, 1);
    grid->addWidget(m_lblCity, row++, 0, 1, 2);
    // Each caption takes column 0 and its box column 1 of the next grid row, in the order listed
    // here.
    const struct
    {
        const char* caption;
        QLineEdit* box;
    } fields[] = {{"Latitude:", m_txtLat},       {"Longitude:", m_txtLon},     {"Width:", m_txtWid},
                  {"Height:", m_txtHgt},         {"Image Width:", m_txtiWid}, {"Image Height:", m_txtiHgt},
                  {"Scale (miles):", m_txtScale}};
    for (const auto& field : fields) {
        grid->addWidget(new QLabel(QString::fromLatin1(field.caption)), row, 0);
        grid->addWidget(field.box, row++, 1);
    }
    auto* panGrid = new QGridLayout;
    for (std::size_t i = 0; i < m_cmdPan.size(); ++i)
        panGrid->addWidget(m_cmdPan[i], kPanCells[i][0], kPanCells[i][1]);
    grid->addLayout(panGrid, row++, 0, 1, 2, Qt::AlignHCenter);
    auto* zoomRow = new QHBoxLayout;
    zoomRow->addWidget(m_cmdZoomIn);
    zoomRow->addWidget(m_command2);
    zoomRow->addWidget(m_command1);
    grid->addLayout(zoomRow, row++, 0, 1, 2);
    grid->addWidget(m_label7, row++, 0, 1, 2);
    m_frame->setFixedWidth(280);
    // The notice wraps, so the frame's height follows from its width.
    QLayout* frameLayout = m_frame->layout();
    // Worked out once; layOut may clip the frame to the window's height but never makes it taller
    // than this.
    m_frameHeight = frameLayout->hasHeightForWidth() ? frameLayout->totalHeightForWidth(m_frame->width())
                                                     : m_frame->sizeHint().height();

    m_okButton = makeButton(QStringLiteral("OKButton"), QStringLiteral("Refresh"), QStringLiteral("Refresh Current View"));
    m_cancelButton = makeButton(QStringLiteral("CancelButton"), QStringLiteral("Cancel"), QStringLiteral("Cancel Download"));
    m_cmdClose = makeButton(QStringLiteral("CmdClose"), QStringLiteral("Close"), {});
    // Reparenting puts the buttons outside any layout, so only layOut positions them. At 96 DPI
    // each is 80 pixels wide.
    for (QPushButton* b : {m_okButton, m_cancelButton, m_cmdClose}) {
        b->setParent(this);
        b->setFixedWidth(twips(1200));
    }

    // The window never gets so small that the map area or the controls vanish.
    const QSize frameSize(m_frame->width(), m_frameHeight);
    // Room for the three stacked buttons plus 700 twips of margin. At 96 DPI with the 280-pixel
    // frame, the minimum width is max(267, 280 + 100) = 380.
    const int buttonsHeight = 3 * m_okButton->sizeHint().height() + twips(700);
    setMinimumSize(std::max(twips(4000), frameSize.width() + twips(1500)),
                   std::max(twips(1000), frameSize.height() + buttonsHeight));
    // sizeHint is already expanded to the minimum size, so this is the window's starting size
    // before placeOnShow runs.
    resize(sizeHint());

    // Tab order is chained pair by pair through this list; the pan buttons are not in it.
    const QList<QWidget*> order = {m_txtZip,  m_cmdLookup, m_txtLat,   m_txtLon,     m_txtWid,      m_txtHgt,
                                   m_txtiWid, m_txtiHgt,   m_txtScale, m_cmdZoomIn,  m_command2,    m_command1,
                                   m_okButton, m_cancelButton, m_cmdClose};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// The map area fills the window left of the Geography frame; the buttons stand at the bottom
// right; the image size follows the map area.
void frmTigerMapper::layOut()
{
    // At 96 DPI, a window of 800 x 500 with the 280-pixel frame gives a map area at (7, 7) of 500
    // x 447 pixels. Sizes are clamped to at least 1 so a tiny window never yields a negative
    // rectangle.
    const int w = width();
    const int h = height();
    const int frameWidth = m_frame->width();
    const QRect map(twips(100), twips(100), std::max(1, w - frameWidth - twips(300)), std::max(1, h - twips(800)));
    m_picture1->setGeometry(map);
    const int frameHeight = std::min(m_frameHeight, std::max(1, h - twips(100)));
    // The frame's top works out to 0 at any DPI, because map.top() is twips(100).
    m_frame->setGeometry(map.right() + 1 + twips(100), map.top() - twips(100), frameWidth, frameHeight);
    const int bh = m_cmdClose->sizeHint().height();
    const int bw = m_cmdClose->width();
    // Close sits near the bottom edge; Cancel and Refresh stack above it, each one button height
    // plus 50 twips higher.
    const int left = w - twips(300) - bw;
    const int closeTop = h - twips(500) - bh / 2;
    m_cmdClose->setGeometry(left, closeTop, bw, bh);
    m_cancelButton->setGeometry(left, closeTop - twips(50) - bh, bw, bh);
    m_okButton->setGeometry(left, closeTop - 2 * (twips(50) + bh), bw, bh);
    // The image size fields follow the inside of the sunken frame, so the next download, which
    // reads them through view(), asks for an image that fits the map area.
    const QRect inner = m_picture1->contentsRect();
    m_txtiWid->setText(QString::number(inner.width()));
    m_txtiHgt->setText(QString::number(inner.height()));
}

QSize frmTigerMapper::sizeHint() const
{
    // Matches layOut: 510 x 264 pixels of image inside the label's frame border, plus layOut's
    // 300- and 800-twip margins and the Geography frame's width.
    const int frame = 2 * m_picture1->frameWidth();
    return QSize(510 + frame + m_frame->width() + twips(300), 264 + frame + twips(800))
        .expandedTo(minimumSize());
}

void frmTigerMapper::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Each resize places the controls again and rewrites the image size fields.
    layOut();
}

tiger::MapView frmTigerMapper::view() const
{
    tiger::MapView v;
    v.txtZip = m_txtZip->text();
    v.txtLat = m_txtLat->text();
    v.txtLon = m_txtLon->text();
    v.txtWid = m_txtWid->text();
    v.txtHgt = m_txtHgt->text();
    v.txtiWid = m_txtiWid->text();
    v.txtiHgt = m_txtiHgt->text();
    v.txtScale = m_txtScale->text();
    v.lblCity = m_lblCity->text();
    return v;
}

void frmTigerMapper::writeView(const tiger::MapView& v)
{
    // txtZip is the user's: writing it back would look the code up again.
    m_txtLat->setText(v.txtLat);
    m_txtLon->setText(v.txtLon);
    m_txtWid->setText(v.txtWid);
    m_txtHgt->setText(v.txtHgt);
    m_txtiWid->setText(v.txtiWid);
    m_txtiHgt->setText(v.txtiHgt);
    m_txtScale->setText(v.txtScale);
    m_lblCity->setText(v.lblCity);
}

// Runs once: the first outer size is the size hint plus whatever the parent frame adds around this
// widget.
void frmTigerMapper::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    QSize first = sizeHint();
    if (QWidget* frame = parentWidget())
        first += frame->size() - size();
    m_childFrame.placeOnShow(m_ctx, first);
    // The first map is asked for once the window has its size, so the image fits the map area.
    QTimer::singleShot(0, this, [this] {
        // Only fills an empty ZIP box. The setText fires textChanged, so CenterOnZip looks the
        // code up and downloads the first map.
        if (!m_ctx.state.CurrentZip.isEmpty() && m_txtZip->text().isEmpty())
            m_txtZip->setText(m_ctx.state.CurrentZip);
    });
}

// The download is cancelled and the position saved before the database handle is released.
void frmTigerMapper::closeEvent(QCloseEvent* event)
{
    CancelDownload();
    SaveWindowPosition(m_ctx, this);
    m_db.reset();
    QWidget::closeEvent(event);
}

void frmTigerMapper::keyPressEvent(QKeyEvent* event)
{
    // While a download runs, a key that isJobCancelKey accepts cancels it and is not passed on;
    // any other key gets normal handling.
    if (m_download && isJobCancelKey(*event)) {
        CancelDownload();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Labels, including the map picture, and the group box are skipped; every other child, the frame's
// fields among them, gets the requested state, and Cancel gets the opposite one.
void frmTigerMapper::setControlsEnabled(bool enabled)
{
    for (QWidget* w : findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w))
            continue;
        w->setEnabled(enabled);
    }
    m_cancelButton->setEnabled(!enabled);
}

// A database error and a ZIP that is not found are reported separately, and both clear the city
// label. Only a found location moves the view, records the ZIP as recent and starts a download.
void frmTigerMapper::CenterOnZip()
{
    const QString zip = fmt::trimBlanks(m_txtZip->text());
    if (!tiger::isZipToLookUp(m_txtZip->text())) {
        m_lblCity->clear();
        return;
    }
    if (!m_db) {
        showDatabaseError(m_ctx.messages, connectionUnusableError(), 2);
        return;
    }
    data::ZipLocation location;
    const auto found = data::GetZipLocation(*m_db, zip, location);
    if (!found) {
        showDatabaseError(m_ctx.messages, found.error(), 2);
        m_lblCity->clear();
        return;
    }
    if (!*found) {
        data::ShowNoInfoMessage(m_ctx.messages);
        m_lblCity->clear();
        return;
    }
    tiger::MapView v = view();
    tiger::centerOn(v, location);
    AddRecentZip(m_ctx, zip);

    // The area stays 0 when demographics are unavailable or the read fails; setScaleForArea then
    // gets 0.
    qint32 area = 0;
    if (m_ctx.state.DemographicAvailable) {
        const auto read = tiger::demographicArea(*m_db, zip);
        if (read)
            area = *read;
        else
            showDatabaseError(m_ctx.messages, read.error(), 2);
    }
    // Uses the main window's zoom slider range when there is one, else tiger::kSliderMin and
    // kSliderMax; the position returned is where the slider goes.
    QSlider* slider = m_ctx.mainWindow ? m_ctx.mainWindow->SlZoom() : nullptr;
    const int position = tiger::setScaleForArea(v, area, slider ? slider->minimum() : tiger::kSliderMin,
                                                slider ? slider->maximum() : tiger::kSliderMax);
    writeView(v);
    moveSlider(position);
    RefreshMap();
}

// While the guard is set, Zoom returns at once, so a zoom request raised by this setValue does not
// zoom or download again.
void frmTigerMapper::moveSlider(int position)
{
    QSlider* slider = m_ctx.mainWindow ? m_ctx.mainWindow->SlZoom() : nullptr;
    if (!slider)
        return;
    m_sliderGuard = true;
    slider->setValue(position);
    m_sliderGuard = false;
}

// Changes the fields and the slider only; callers decide whether to download.
void frmTigerMapper::SetScale(double scale)
{
    tiger::MapView v = view();
    QSlider* slider = m_ctx.mainWindow ? m_ctx.mainWindow->SlZoom() : nullptr;
    const int position = tiger::SetScale(v, scale, slider ? slider->minimum() : tiger::kSliderMin,
                                         slider ? slider->maximum() : tiger::kSliderMax);
    writeView(v);
    moveSlider(position);
}

// Ignored while a download runs, since Refresh is disabled then, or while moveSlider is moving the
// slider. It always returns true, and miles is narrowed to float.
bool frmTigerMapper::Zoom(double& miles)
{
    if (!m_okButton->isEnabled() || m_sliderGuard)
        return true;
    tiger::MapView v = view();
    tiger::Zoom(v, static_cast<float>(miles));
    writeView(v);
    RefreshMap();
    return true;
}

void frmTigerMapper::lookupClicked()
{
    LookUpZipInto(m_ctx, m_txtZip);
}

// A scale of 4 miles becomes 2; zoomOut doubles it instead.
void frmTigerMapper::zoomIn()
{
    SetScale(fmt::numericValue(m_txtScale->text()) / 2.0);
    RefreshMap();
}

void frmTigerMapper::zoomOut()
{
    SetScale(fmt::numericValue(m_txtScale->text()) * 2.0);
    RefreshMap();
}

// When tiger::Pan returns false, the fields are left alone and no download starts.
void frmTigerMapper::pan(int index)
{
    tiger::MapView v = view();
    if (!tiger::Pan(v, index))
        return;
    writeView(v);
    RefreshMap();
}

// The flag holds for this one download; downloadFinished clears it whatever the outcome.
void frmTigerMapper::legendClicked()
{
    m_legend = true;
    RefreshMap();
}

void frmTigerMapper::refreshClicked()
{
    CancelDownload();
    RefreshMap();
}

void frmTigerMapper::closeClicked()
{
    CancelDownload();
    ChildFrame(this).close();
}

// Returns while a download is running, so only one runs at a time.
void frmTigerMapper::RefreshMap()
{
    if (m_download)
        return;
    tiger::DownloadOptions options;
    options.mapHost = tiger::mapHostSettings(m_ctx.store);
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    options.proxy = tiger::GetProxySettings(m_ctx.state, env, options.mapHost.host);
    options.credentials = tiger::requestCredentials(options.proxy, m_ctx.state);
    options.view = view();
    options.legend = m_legend;
    options.appFolder = m_ctx.appFolder;
    options.errorLog = m_ctx.errorLog;
    // A NetTimeoutSeconds of 30 gives 30000 ms.
    options.timeoutMs = g_timeoutForTesting > 0 ? g_timeoutForTesting : m_ctx.state.NetTimeoutSeconds * 1000;
    options.attempts = m_ctx.state.NetRetryCount;

    // The credentials callback holds the context by reference and the window through a QPointer;
    // if the window is gone when a challenge arrives, the password dialog opens with no parent.
    AppContext& context = m_ctx;
    const QPointer<frmTigerMapper> self(this);
    auto* download = new tiger::MapDownload(
        options, m_ctx.messages,
        [&context, self](const QString& head, const QString& host) {
            return dlgPassword::ask(context, head, host, self ? self->window() : nullptr);
        },
        this);
    // The launcher is optional. When it exists and a work path is set, it gets the folder that
    // contains that path.
    if (auto* launcher = tiger::MapServerLauncher::instance()) {
        if (!m_ctx.state.ZipWorkPath.isEmpty())
            launcher->setDataFolder(QFileInfo(m_ctx.state.ZipWorkPath).absolutePath());
        download->setLauncher(launcher);
    }
    // Signals are connected before start so none is missed.
    m_download = download;
    connect(download, &tiger::MapDownload::progress, this,
            [this](const QString& text) { showInResults(m_ctx, text); });
    connect(download, &tiger::MapDownload::finished, this, &frmTigerMapper::downloadFinished);

    setControlsEnabled(false);
    // Esc reaches the window through the one control left enabled.
    m_cancelButton->setFocus();
    // The wait cursor stays until downloadFinished unsets it.
    setCursor(Qt::WaitCursor);
    download->start();
}

void frmTigerMapper::CancelDownload()
{
    if (m_download)
        m_download->cancel();
}

// deleteLater rather than delete, because this slot runs inside the download's own finished
// signal.
void frmTigerMapper::downloadFinished(tiger::MapDownload::Outcome outcome)
{
    if (m_download) {
        m_download->disconnect(this);
        m_download->deleteLater();
        m_download = nullptr;
    }
    // The server ended the answer: "MAP.GIF" is the newest map (or, without an image, the last).
    if (outcome == tiger::MapDownload::Done)
        loadMap();
    m_legend = false;
    unsetCursor();
    setControlsEnabled(true);
    emit downloadEnded(outcome);
}

void frmTigerMapper::loadMap()
{
    // The map file is read from the application folder as a GIF.
    QImageReader reader(m_ctx.appFolder + tiger::kMapFileName, "gif");
    const QImage image = reader.read();
    // No map yet (or none readable): the display keeps what it shows.
    if (image.isNull())
        return;
    // A plain map replaces the picture. A legend is drawn over the bottom-left corner of the
    // current picture. With no picture yet, a white canvas is made, as large as both the map area
    // and the legend; a 500 x 400 area and a 200 x 450 legend give 500 x 450, with the legend
    // drawn at (0, 0).
    if (!m_legend) {
        m_picture = image.convertToFormat(QImage::Format_RGB32);
    } else {
        // The legend goes at the bottom left of the map, the map staying around it.
        if (m_picture.isNull()) {
            m_picture = QImage(m_picture1->contentsRect().size().expandedTo(image.size()), QImage::Format_RGB32);
            m_picture.fill(Qt::white);
        }
        QPainter painter(&m_picture);
        painter.drawImage(QPoint(0, m_picture.height() - image.height()), image);
    }
    m_picture1->setPixmap(QPixmap::fromImage(m_picture));
}

// The clipboard is cleared first, so with no picture it ends up empty. Like the other commands, it
// returns true in every case.
bool frmTigerMapper::fCopy()
{
    if (m_download)
        return true;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    if (!m_picture.isNull())
        clipboard->setImage(m_picture);
    return true;
}

// Copies only; the map is not removed.
bool frmTigerMapper::fCut()
{
    return fCopy();
}

// Pastes into whichever control is active, unless a download runs.
bool frmTigerMapper::fPaste()
{
    if (!m_download)
        PasteIntoActiveControl();
    return true;
}

// An open print preview window is hidden before printing.
bool frmTigerMapper::fPrint()
{
    if (m_download)
        return true;
    if (frmMain* main = m_ctx.mainWindow)
        if (QWidget* preview = main->findChildWindow(QStringLiteral("frmPrintPreview")))
            if (QWidget* frame = preview->parentWidget())
                frame->hide();
    printPicture(m_ctx, this, m_picture);
    return true;
}

bool frmTigerMapper::fPrintPreview()
{
    if (m_download)
        return true;
    if (m_picture.isNull()) {
        m_ctx.messages.showMessage(QStringLiteral("Nothing to Preview"), 1);
        return true;
    }
    previewPicture(m_ctx, m_picture);
    return true;
}

// On failure, the message gives the error number and its description on two lines.
bool frmTigerMapper::fSave(const QString& fileName)
{
    if (m_download)
        return true;
    const BusyCursor busy;
    const auto saved = areamaps::savePicture(m_picture, fileName, m_ctx.messages);
    if (!saved)
        m_ctx.messages.showMessage(QStringLiteral("Unable to save Map ") + QString::number(saved.error().number) +
                                       QStringLiteral("\r\n") + saved.error().description,
                                   1);
    return true;
}

bool frmTigerMapper::fGetFilter(QString& filter)
{
    // Description and patterns are separated by a pipe.
    filter = QStringLiteral("Graphics (*.jpg;*.bmp)|*.jpg;*.bmp");
    return true;
}

} // namespace vz::gui
