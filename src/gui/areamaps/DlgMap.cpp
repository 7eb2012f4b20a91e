/*
 * Shows a ZIP code on an embedded map in one of four modes: its own area, its tabulation area
 * drawn from outline points, every ZIP sharing its first three digits, or the ZIPs within 15
 * miles. The window redraws whenever the ZIP box or the selected mode changes. The constructor
 * builds and wires the controls and starts a background job that loads the shared base layer. The
 * map object itself is created only on first activation, which fills the ZIP box and so sets off
 * the first draw. ZIP lists go through a temporary work file, imported on a job while a nested
 * event loop waits; Esc and close are routed to cancel that import. Altitude changes are mirrored
 * into the scale box and the main window's zoom slider.
 */
#include "gui/areamaps/DlgMap.h"

#include "core/areamaps/BaseLayer.h"
#include "core/areamaps/JpegWriter.h"
#include "core/areamaps/TerritoryImport.h"
#include "core/common/Formats.h"
#include "core/common/Job.h"
#include "core/data/Connections.h"
#include "core/data/DatabaseSource.h"
#include "core/geo/RadiusSearch.h"
#include "gui/app/AppContext.h"
#include "gui/app/AppRoutines.h"
#include "gui/app/BusyCursor.h"
#include "gui/app/ChildWindow.h"
#include "gui/app/Controls.h"
#include "gui/app/WindowPosition.h"
#include "gui/app/frmMain.h"
#include "gui/areamaps/MapControl.h"
#include "gui/data/ChildActivation.h"
#include "gui/print/PicturePrint.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSlider>
#include <QStatusBar>
#include <QVBoxLayout>

#include <atomic>
#include <cmath>
#include <memory>

namespace vz::gui {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Converts twips (1/1440 inch) to pixels at the widget's vertical logical DPI. For example, 1000
// twips at 96 DPI gives 1000·96/1440 = 66.67, rounded to 67.
int twips(const QWidget* w, double tw)
{
    return static_cast<int>(std::lround(tw * w->logicalDpiY() / 1440.0));
}

QRadioButton* makeOption(const QString& name, const QString& caption, const QString& toolTip)
{
    auto* option = new QRadioButton(caption);
    option->setObjectName(name);
    option->setToolTip(toolTip);
    return option;
}

} // namespace

// Both arguments are unused; the only work is constructing one AreaMap and destroying it at the
// end of the scope.
void probeAreaMap(AppContext&, const QVariantMap&)
{
    const areamaps::AreaMap map;
}

DlgMap::DlgMap(AppContext& context, QWidget* parent)
    : QWidget(parent), m_ctx(context), m_zipDb(context.connections.ZipDB), m_shapeDb(context.connections.ShapeDB)
{
    setObjectName(QStringLiteral("DlgMap"));
    setWindowTitle(QStringLiteral("vellZip Manager - Display Zip Code Area Map"));
    buildUi();
    // 14400 twips is ten inches, which is 960 pixels at 96 DPI. preparePicture uses this as the
    // fixed height of the printed picture.
    m_picHeight = twips(this, 14400);
    m_drawnShapes.clear();

    connect(m_txtZip, &QLineEdit::textChanged, this, &DlgMap::zipChanged);
    // All four options share one slot. toggled fires for the option turning off as well as for the
    // one turning on, so optionClicked acts only on checked.
    for (QRadioButton* option : {m_optZipOnly, m_optZcta, m_opt3Digit, m_optAdjacent})
        connect(option, &QRadioButton::toggled, this, &DlgMap::optionClicked);
    connect(m_cmdZoomIn, &QPushButton::clicked, this, [this] { zoomStep(true); });
    connect(m_cmdZoomOut, &QPushButton::clicked, this, [this] { zoomStep(false); });
    connect(m_cmdLookup, &QPushButton::clicked, this, &DlgMap::lookupClicked);
    connect(m_cmdClose, &QPushButton::clicked, this, [this] { ChildFrame(this).close(); });
    // Only altitude changes made by the user arrive here. Changes made in code call scaleSync
    // directly.
    connect(m_mp1, &MapControl::altitudeChangedByUser, this, &DlgMap::scaleSync);
    // firstActivation guards itself: it returns at once when m_openedZip already holds a ZIP.
    new ChildActivation(this, [this] { firstActivation(); });
    loadBaseLayer();
}

DlgMap::~DlgMap()
{
    // Clears the shared lookup target if it still points at this window's ZIP box, so a later
    // lookup does not write into a destroyed line edit.
    if (m_ctx.ZipLookupTarget == m_txtZip)
        m_ctx.ZipLookupTarget = nullptr;
}

// The arguments are ignored; every window starts from the application's current ZIP on first
// activation.
QWidget* DlgMap::create(AppContext& context, const QVariantMap&)
{
    return new DlgMap(context);
}

void DlgMap::buildUi()
{
    m_mp1 = new MapControl;
    m_txtZip = new QLineEdit;
    m_txtZip->setObjectName(QStringLiteral("txtZip"));
    m_txtZip->setToolTip(QStringLiteral("Zip Code"));
    // Five characters matches zipChanged, which acts only on a trimmed text of exactly five
    // characters.
    m_txtZip->setMaxLength(5);
    m_txtZip->setMaximumWidth(80);
    m_lblCity = new QLabel;
    m_lblCity->setObjectName(QStringLiteral("lblCity"));
    m_lblCity->setFrameShape(QFrame::Panel);
    m_lblCity->setFrameShadow(QFrame::Sunken);
    m_lblCity->setMinimumWidth(160);
    m_cmdLookup = makeButton(QStringLiteral("cmdLookup"), QStringLiteral("Zip Code Lookup"));
    m_optZipOnly = makeOption(QStringLiteral("optZipOnly"), QStringLiteral("Zip Code Area"),
                              QStringLiteral("Display the Zip Code Area Map"));
    m_optZcta = makeOption(QStringLiteral("optZCTA"), QStringLiteral("ZCTA"),
                           QStringLiteral("Display the Census Bureau Zip Code Tabulation Area"));
    m_opt3Digit = makeOption(QStringLiteral("opt3Digit"), QStringLiteral("3-Digit Zip Area"),
                             QStringLiteral("Display the entire 3-Digit Zip Area"));
    m_optAdjacent = makeOption(QStringLiteral("optAdjacent"), QStringLiteral("Nearby Zip Codes"),
                               QStringLiteral("Display Zip Code Areas within 15 miles"));
    // ZipOnly is checked by default, and it is also the fallback of selectedMode.
    m_optZipOnly->setChecked(true);
    m_txtScale = new QLineEdit;
    m_txtScale->setObjectName(QStringLiteral("txtScale"));
    m_txtScale->setToolTip(QStringLiteral("Approximate Scale in Miles"));
    m_txtScale->setReadOnly(true);
    m_txtScale->setMaximumWidth(90);
    m_cmdZoomIn = makeButton(QStringLiteral("CmdZoomIn"), QStringLiteral("Zoom In"));
    m_cmdZoomOut = makeButton(QStringLiteral("CmdZoomOut"), QStringLiteral("Zoom Out"));
    m_cmdClose = makeButton(QStringLiteral("CmdClose"), QStringLiteral("Close"), QStringLiteral("Close Window"));
    // The picture box that holds the map's picture for saving and printing is never shown.
    m_picBox = new QLabel(this);
    m_picBox->setObjectName(QStringLiteral("Pic"));
    m_picBox->setVisible(false);

    auto* options = new QGroupBox(QStringLiteral(" Map Options "));
    auto* optionsLayout = new QVBoxLayout(options);
    auto* zipRow = new QHBoxLayout;
    zipRow->addWidget(new QLabel(QStringLiteral("Zip Code:")));
    zipRow->addWidget(m_txtZip);
    zipRow->addStretch();
    optionsLayout->addLayout(zipRow);
    optionsLayout->addWidget(m_lblCity);
    optionsLayout->addWidget(m_cmdLookup);
    optionsLayout->addSpacing(6);
    for (QRadioButton* option : {m_optZipOnly, m_optZcta, m_opt3Digit, m_optAdjacent})
        optionsLayout->addWidget(option);

    auto* geography = new QGroupBox(QStringLiteral(" Geography "));
    auto* geographyLayout = new QGridLayout(geography);
    geographyLayout->addWidget(new QLabel(QStringLiteral("Scale (miles):")), 0, 0);
    geographyLayout->addWidget(m_txtScale, 0, 1);
    geographyLayout->addWidget(m_cmdZoomIn, 1, 0);
    geographyLayout->addWidget(m_cmdZoomOut, 1, 1);

    auto* side = new QVBoxLayout;
    side->addWidget(options);
    side->addWidget(geography);
    side->addStretch();
    side->addWidget(m_cmdClose, 0, Qt::AlignRight);
    auto* sideWidget = new QWidget;
    sideWidget->setLayout(side);
    // The side panel is held to its natural width plus 20 pixels, so the map, added with stretch
    // 1, takes all extra width.
    sideWidget->setMaximumWidth(sideWidget->sizeHint().width() + 20);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_mp1, 1);
    layout->addWidget(sideWidget);
    // The window is never smaller than 1000 twips either way.
    setMinimumSize(twips(this, 1000), twips(this, 1000));
}

void DlgMap::loadBaseLayer()
{
    // Kept with the connections once read: a second window starts with it at once.
    areamaps::BaseLayer base;
    // Parts already kept on a connection are reused at once and are not read again.
    if (m_shapeDb && m_shapeDb->keptData("areamaps.BaseShapes"))
        base.shapes = *areamaps::BaseShapes::of(*m_shapeDb);
    if (m_zipDb && m_zipDb->keptData("areamaps.ZipCentres"))
        base.centres = *areamaps::ZipCentres::of(*m_zipDb);
    m_mp1->setBaseLayer(base);
    // A part counts as satisfied when it is loaded or when its connection is absent. For example,
    // no geography connection plus kept centres returns here without starting a job.
    if ((base.shapes || !m_shapeDb) && (base.centres || !m_zipDb))
        return;

    // Tens of thousands of outline points: read off the GUI thread on connections of the job's own.
    std::optional<data::DatabaseSource> shapes;
    std::optional<data::DatabaseSource> master;
    if (m_shapeDb && !base.shapes)
        shapes = m_ctx.jobSource(*m_shapeDb, data::kGeographyWorkgroup);
    if (m_zipDb && !base.centres)
        master = m_ctx.jobSource(*m_zipDb);
    using BaseJob = ValueJob<areamaps::BaseLayer>;
    auto* job = new BaseJob(this);
    // The status is ignored. The handler starts from the map's current base layer, so parts set
    // earlier survive, then adds each loaded part and keeps it on its connection for later
    // windows.
    connect(job, &Job::finished, this, [this, job](const Status&) {
        areamaps::BaseLayer loaded = m_mp1->baseLayer();
        if (job->value()) {
            if (job->value()->shapes && m_shapeDb) {
                areamaps::BaseShapes::keep(*m_shapeDb, job->value()->shapes);
                loaded.shapes = job->value()->shapes;
            }
            if (job->value()->centres && m_zipDb) {
                areamaps::ZipCentres::keep(*m_zipDb, job->value()->centres);
                loaded.centres = job->value()->centres;
            }
        }
        m_mp1->setBaseLayer(loaded);
        job->deleteLater();
    });
    // The worker captures only the optional sources, by value, and not this, so it touches no
    // widget.
    job->start([shapes, master](JobControl&) -> Result<areamaps::BaseLayer> {
        areamaps::BaseLayer read;
        // A part that cannot be read leaves the map without it; the areas still draw.
        if (shapes)
            if (auto db = shapes->open())
                if (auto s = areamaps::BaseShapes::load(**db))
                    read.shapes = *s;
        if (master)
            if (auto db = master->open())
                if (auto c = areamaps::ZipCentres::load(**db))
                    read.centres = *c;
        return read;
    });
}

void DlgMap::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first time, a size that gives the map room; a stored position and size replace it.
    m_frame.placeOnShow(m_ctx, QSize(980, 680));
}

void DlgMap::closeEvent(QCloseEvent* event)
{
    // The window is inside its own import's wait: it stops the import and closes afterwards.
    if (m_import) {
        m_import->cancel();
        event->ignore();
        // The close is queued rather than called directly. Each retry runs from the event loop and
        // repeats the cancel-and-requeue until m_import is cleared.
        QMetaObject::invokeMethod(this, [this] { ChildFrame(this).close(); }, Qt::QueuedConnection);
        return;
    }
    if (m_map)
        m_map->setSaved(true);
    // Clears the cursors that drawing set on the window, the map control and the main window.
    unsetCursor();
    m_mp1->unsetCursor();
    if (m_ctx.mainWindow)
        m_ctx.mainWindow->unsetCursor();
    SaveWindowPosition(m_ctx, this);
    QWidget::closeEvent(event);
}

void DlgMap::setStatus(const QString& text)
{
    if (frmMain* main = m_ctx.mainWindow) {
        main->setResultsText(text);
        // The work that follows holds the GUI thread; the panel shows the text before it starts.
        main->statusBar()->repaint();
    }
}

// Creates the map and resets the data-set position and the drawn-shape list. On failure it shows a
// message and closes the window. Otherwise, setting the ZIP box text raises textChanged, which
// sets off the first draw.
void DlgMap::firstActivation()
{
    if (!m_openedZip.isEmpty())
        return;
    const BusyCursor busy;
    setStatus(QStringLiteral("Connecting to MapPoint..."));
    m_map = m_mp1->newMap();
    m_currentDataSet = 0;
    m_drawnShapes.clear();
    setStatus(QString());
    if (!m_map) {
        m_ctx.messages.showMessage(QStringLiteral("Error Connecting to MapPoint"), 2);
        ChildFrame(this).close();
        return;
    }
    m_map->setSaved(true);
    m_openedZip = m_ctx.state.CurrentZip;
    m_txtZip->setText(m_openedZip);
}

// Only a trimmed, five-character ZIP that the ZIP database finds is drawn. For example, "0210" or
// a failed lookup clears the city label and leaves the map as it is. A found ZIP is stored,
// labelled with its city and state, added to the recent list and redrawn.
void DlgMap::zipChanged()
{
    const QString zip = fmt::trimBlanks(m_txtZip->text());
    data::ZipLocation location;
    bool found = false;
    if (zip.size() == 5 && m_zipDb) {
        const auto looked = data::GetZipLocation(*m_zipDb, zip, location);
        found = looked && *looked;
    }
    if (!found) {
        m_lblCity->clear();
        return;
    }
    m_location = location;
    m_lblCity->setText(fmt::trimBlanks(location.MajorCity) + QStringLiteral(", ") + location.State);
    AddRecentZip(m_ctx, m_txtZip->text());
    redraw();
}

void DlgMap::optionClicked(bool checked)
{
    // Before the map exists, a mode change does nothing; the first draw comes from the ZIP box.
    if (checked && m_map)
        redraw();
}

DlgMap::Mode DlgMap::selectedMode() const
{
    if (m_optZcta->isChecked())
        return Mode::Zcta;
    if (m_opt3Digit->isChecked())
        return Mode::ThreeDigit;
    if (m_optAdjacent->isChecked())
        return Mode::Nearby;
    return Mode::ZipOnly;
}

void DlgMap::setButtonsEnabled(bool enabled)
{
    for (QPushButton* button : {m_cmdLookup, m_cmdZoomIn, m_cmdZoomOut, m_cmdClose})
        button->setEnabled(enabled);
}

// Data-set positions are 1-based. Deletion runs from the count down to 1, so three sets are
// deleted as 3, 2, 1. A current position of 0 means no data set.
void DlgMap::deleteAllDataSets()
{
    for (int i = m_map->dataSetCount(); i >= 1; --i)
        m_map->deleteDataSet(i);
    m_currentDataSet = 0;
}

void DlgMap::redraw()
{
    if (!m_map)
        return;
    // A change typed or clicked while the outlines load is drawn once this drawing is done.
    if (m_redrawing) {
        m_redrawAgain = true;
        return;
    }
    m_redrawing = true;
    const BusyCursor busy;
    m_mp1->setCursor(Qt::WaitCursor);
    m_map->setBusy(true);
    setButtonsEnabled(false);
    // The guard runs on every exit, including the early returns in the draw methods. If a change
    // arrived meanwhile, exactly one redraw is queued, so it starts after this call has unwound
    // rather than nesting inside it.
    const auto restore = qScopeGuard([this] {
        setButtonsEnabled(true);
        // m_map is a QPointer and can become null while the import's nested loop runs events.
        if (m_map)
            m_map->setBusy(false);
        m_mp1->setCursor(Qt::OpenHandCursor);
        m_redrawing = false;
        if (m_redrawAgain) {
            m_redrawAgain = false;
            QMetaObject::invokeMethod(this, &DlgMap::redraw, Qt::QueuedConnection);
        }
    });

    // Removes the previous data sets and the ZCTA polylines before any mode draws.
    deleteAllDataSets();
    for (const int shape : m_drawnShapes)
        m_map->deletePolyline(shape);
    m_drawnShapes.clear();

    const QString zip = m_txtZip->text();
    switch (selectedMode()) {
    case Mode::ZipOnly:
        setWindowTitle(QStringLiteral("vellZip Manager - Display Zip Code Area Map"));
        drawZipOnly(zip);
        break;
    case Mode::Zcta:
        setWindowTitle(QStringLiteral("vellZip Manager - Display ZCTA Map"));
        drawZcta(zip);
        break;
    case Mode::ThreeDigit:
        setWindowTitle(QStringLiteral("vellZip Manager - Display 3-Digit Zip Code Area Map"));
        drawThreeDigit(zip);
        break;
    case Mode::Nearby:
        setWindowTitle(QStringLiteral("vellZip Manager - Display Nearby Zip Code Area Map"));
        drawNearby(zip);
        break;
    }
    if (m_map)
        scaleSync(m_map->altitude());
}

// A ZIP counts as a tabulation area when it has a row in the Population and Age table. A failed
// query or a missing connection gives false.
bool DlgMap::isTabulationArea(const QString& zip)
{
    if (!m_zipDb)
        return false;
    const auto rows = m_zipDb->query(QStringLiteral("select [ZipCode] from [Population and Age] where [ZipCode] = ") +
                                     data::SqlQuote(zip));
    return rows && rows->RecordCount() != 0;
}

// A single ZIP that is not a tabulation area gives nullopt with no message, which sends
// drawZipOnly to its centre fallback. Lists longer than one are not checked. An empty temp name is
// reported. A failed write removes the file and returns nullopt silently.
std::optional<QString> DlgMap::writeWorkFile(const QStringList& zips)
{
    if (zips.size() == 1 && !isTabulationArea(zips.front()))
        return std::nullopt;
    const QString name = MakeTempFileName();
    if (name.isEmpty()) {
        m_ctx.messages.showMessage(QStringLiteral("Cannot allocate a work file"), 2);
        return std::nullopt;
    }
    if (!areamaps::writeTerritoryFile(name, zips)) {
        QFile::remove(name);
        return std::nullopt;
    }
    return name;
}

int DlgMap::importWorkFile(const QString& workFile)
{
    const QString importName = areamaps::territoryImportName(workFile);
    // QFile::rename does not overwrite, so any old file at the import name is removed first.
    QFile::remove(importName);
    const bool renamed = QFile::rename(workFile, importName);
    // Deleting the work file never reports an error.
    const auto removeFile = qScopeGuard([&] { QFile::remove(renamed ? importName : workFile); });
    if (!renamed)
        return 0;
    areamaps::DataSet set;
    set.name = QFileInfo(importName).completeBaseName();
    if (m_shapeDb) {
        auto imported = importOutlines(importName);
        if (!imported) {
            // A cancelled import ends without a message; other errors are shown.
            if (imported.error().number != jobCancelledError().number)
                showDatabaseError(m_ctx.messages, imported.error(), 2);
            return 0;
        }
        set = std::move(*imported);
    } else {
        // Without the geography database no ZIP code has an area.
        QFile file(importName);
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& line : file.readAll().split('\n'))
                if (const QString zip = areamaps::splitDelimited(QString::fromLatin1(line.trimmed()), u',').value(1);
                    !zip.isEmpty())
                    set.missing.append(zip);
    }
    m_map->setHighlightedZip(fmt::trimBlanks(m_txtZip->text()));
    // addDataSet returns the new set's position; it becomes current and is returned.
    m_currentDataSet = m_map->addDataSet(std::move(set));
    m_map->showDataSet(m_currentDataSet);
    return m_currentDataSet;
}

Result<areamaps::DataSet> DlgMap::importOutlines(const QString& fileName)
{
    const data::DatabaseSource source = m_ctx.jobSource(*m_shapeDb, data::kGeographyWorkgroup);
    auto* job = new ValueJob<areamaps::DataSet>(this);
    // While m_import is set, closeEvent and eventFilter cancel the import instead of acting
    // normally.
    m_import = job;
    // Shared with the work: when the program ends meanwhile, the wait ends before the work does.
    auto opened = std::make_shared<std::atomic<bool>>(true);
    QEventLoop loop;
    Status outcome;
    // The handler records the status and ends the nested loop; the loop is the connection's
    // context, so the connection goes when the loop does.
    connect(job, &Job::finished, &loop, [&loop, &outcome](const Status& status) {
        outcome = status;
        loop.quit();
    });
    job->start([source, fileName, opened](JobControl& control) -> Result<areamaps::DataSet> {
        auto db = source.open();
        if (!db) {
            *opened = false;
            return std::unexpected(db.error());
        }
        return areamaps::importTerritoryFile(**db, fileName, &control);
    });
    // The window's controls are off meanwhile; Esc reaches it through the application filter,
    // and a close waits for the import to end (closeEvent).
    qApp->installEventFilter(this);
    loop.exec();
    qApp->removeEventFilter(this);
    m_import = nullptr;
    if (job->isRunning()) {
        // The program is ending: the wait was let go before the work, which the job drops.
        job->deleteLater();
        return std::unexpected(jobCancelledError());
    }
    std::optional<areamaps::DataSet> value = std::move(job->value());
    job->deleteLater();
    // Success with no value is treated as an empty data set.
    if (outcome)
        return value ? std::move(*value) : areamaps::DataSet{};
    // A geography database without a workgroup beside it (a file the user picked) opens only on
    // the window's own connection.
    if (!*opened)
        return areamaps::importTerritoryFile(*m_shapeDb, fileName);
    return std::unexpected(outcome.error());
}

bool DlgMap::eventFilter(QObject* watched, QEvent* event)
{
    // Acts only while an import runs and only on the cancel key. The key is consumed when it is
    // aimed at this window, one of its children or ancestors, or when this window is the main
    // window's active child. Every other event passes on.
    if (m_import && event->type() == QEvent::KeyPress && isJobCancelKey(*static_cast<QKeyEvent*>(event))) {
        auto* target = qobject_cast<QWidget*>(watched);
        const frmMain* main = m_ctx.mainWindow;
        const bool ours = (target && (target == this || isAncestorOf(target) || target->isAncestorOf(this))) ||
                          (main && main->activeChild() == this);
        if (ours) {
            m_import->cancel();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Each ZIP with a known location gets a marker at altitude 0. Unknown ZIPs are skipped. The map
// then zooms to all its data, except when the list is empty, where nothing changes.
void DlgMap::markMissingCentres(const QStringList& zips)
{
    if (zips.isEmpty() || !m_zipDb || !m_map)
        return;
    for (const QString& zip : zips) {
        data::ZipLocation location;
        const auto found = data::GetZipLocation(*m_zipDb, zip, location);
        if (!found || !*found)
            continue;
        if (const auto at = areamaps::AreaMap::location(location.Latitude, location.Longitude, 0.0))
            if (areamaps::Marker* marker = m_map->addMarker(*at, zip)) {
                marker->symbol = 32;
                marker->flags = 0;
            }
    }
    m_map->zoomToData();
}

// Tries the area through a one-ZIP work file first. If nothing is drawn, it falls back to a
// message and the ZIP's centre at altitude 10. A ZIP with no known location, or no ZIP connection,
// gets only a "not available" message.
void DlgMap::drawZipOnly(const QString& zip)
{
    bool drawn = false;
    if (const auto workFile = writeWorkFile({zip})) {
        deleteAllDataSets();
        const int position = importWorkFile(*workFile);
        const areamaps::DataSet* set = m_map->dataSet(position);
        drawn = set && !set->territories.empty();
        // A tabulation area without an outline on file is shown as its centre, as below.
        if (!drawn)
            deleteAllDataSets();
    }
    if (drawn)
        return;
    data::ZipLocation location;
    const auto found = m_zipDb ? data::GetZipLocation(*m_zipDb, zip, location) : Result<bool>(false);
    if (found && *found) {
        m_ctx.messages.showMessage(QStringLiteral("Geography for Zip Code ") + zip + QStringLiteral(" is not available") +
                                       kCrLf + QStringLiteral("Displaying Zip Code center at Latitude ") +
                                       fmt::general(location.Latitude) + QStringLiteral(", Longitude ") +
                                       fmt::general(location.Longitude),
                                   2);
        ZoomToLocation(location.Latitude, location.Longitude);
    } else {
        m_ctx.messages.showMessage(QStringLiteral("Maps for Zip Code ") + zip + QStringLiteral(" are not available"),
                                   2);
    }
}

// Reads the outline points in ZipCode, State, Area, Seq order and marks each one. Consecutive
// points with the same Area form one polyline, so areas 1,1,1,2,2 give polylines of three points
// and two points. The check on a previous area of 0 keeps the first point from closing an empty
// group.
void DlgMap::drawZcta(const QString& zip)
{
    struct ShapePoint
    {
        qint64 area = 0;
        double latitude = 0.0;
        double longitude = 0.0;
    };
    std::vector<ShapePoint> points;
    setStatus(QStringLiteral("Loading Geography Coordinates..."));
    if (m_shapeDb) {
        const auto rows = m_shapeDb->query(
            QStringLiteral("select ZipCode,State,Area,Seq,Latitude,Longitude from ShapeQry where ZipCode = ") +
            data::SqlQuote(zip) + QStringLiteral(" Order by ZipCode,State,Area,Seq"));
        if (rows)
            for (const auto& row : rows->rows())
                points.push_back({row[2].toLongLong(), row[4].toDouble(), row[5].toDouble()});
    }
    setStatus(QString());
    if (points.empty()) {
        m_ctx.messages.showMessage(QStringLiteral("Maps for this Zip Code Tabulation Area are not available"), 2);
        return;
    }
    if (m_zipDb) {
        data::ZipLocation location;
        if (const auto found = data::GetZipLocation(*m_zipDb, zip, location); found && *found)
            m_location = location;
    }
    m_currentDataSet = m_map->createDataSet(QStringLiteral("ZCTA"));

    setStatus(QStringLiteral("Drawing Map..."));
    std::vector<areamaps::Location> group;
    qint64 previousArea = 0;
    const auto closeGroup = [this, &group] {
        if (group.empty())
            return;
        // Each polyline's id is kept in m_drawnShapes so the next redraw deletes it.
        m_map->setCurrentLocation(group.front());
        const int shape = m_map->addPolyline(group);
        if (areamaps::Polyline* line = m_map->polyline(shape))
            line->style = areamaps::outlineStyle();
        m_drawnShapes.push_back(shape);
    };
    for (const ShapePoint& point : points) {
        const auto location = areamaps::AreaMap::location(point.latitude, point.longitude, 0.0);
        if (location)
            if (areamaps::Marker* marker = m_map->addMarker(*location, QString())) {
                marker->symbol = 32;
                marker->flags = 0;
            }
        if (previousArea != 0 && previousArea != point.area) {
            closeGroup();
            group.clear();
        }
        previousArea = point.area;
        // A point with no valid location is left out of the polyline but still counts for the
        // change of area.
        if (location)
            group.push_back(*location);
    }
    closeGroup();
    setStatus(QString());
    m_map->zoomToData();
}

void DlgMap::drawThreeDigit(const QString& zip)
{
    // Matches every ZIP with the same first three digits; for example, "02139" becomes the pattern
    // 021%.
    const QString like = data::SqlQuote(zip.left(3) + QStringLiteral("%"));
    const auto counted =
        m_zipDb ? m_zipDb->query(QStringLiteral("select Distinct ZipCode from ZipPro where ZipCode Like ") + like)
                : Result<data::RecordSet>(std::unexpected(connectionUnusableError()));
    // A failed query, no ZIP connection, or no match shows the no-information message and draws
    // nothing.
    if (!counted || counted->RecordCount() == 0) {
        data::ShowNoInfoMessage(m_ctx.messages);
        return;
    }
    const int count = counted->RecordCount();
    setStatus(QStringLiteral("Retrieving Zip Code Collection..."));
    QStringList zips;
    const auto listed = m_zipDb->query(QStringLiteral("select distinct ZipCode from ZipPro where ZipCode Like ") + like);
    if (listed)
        for (const auto& row : listed->rows())
            if (zips.size() < count)
                zips.append(data::FieldText(row[0]));
    drawCollection(zips);
}

// Status texts frame the two slow steps. A work-file failure ends quietly, because writeWorkFile
// already showed any message it calls for. Otherwise the centres of the ZIPs the import listed as
// missing are marked.
void DlgMap::drawCollection(const QStringList& zips)
{
    setStatus(QStringLiteral("Building Geography Database..."));
    const auto workFile = writeWorkFile(zips);
    if (!workFile) {
        setStatus(QString());
        return;
    }
    setStatus(QStringLiteral("Creating MapPoint Display..."));
    const int position = importWorkFile(*workFile);
    setStatus(QString());
    if (const areamaps::DataSet* set = m_map->dataSet(position))
        markMissingCentres(set->missing);
}

void DlgMap::drawNearby(const QString& zip)
{
    setStatus(QStringLiteral("Retrieving Nearby Zip Codes..."));
    QStringList entries;
    // A search error, no ZIP connection, or fewer than one match shows the no-information message.
    const auto found = m_zipDb ? geo::RadiusSearch(*m_zipDb, zip, 15.0, entries) : Result<int>(0);
    if (!found || *found < 1) {
        setStatus(QString());
        data::ShowNoInfoMessage(m_ctx.messages);
        return;
    }
    QStringList zips;
    zips.reserve(entries.size());
    for (const QString& entry : entries)
        zips.append(geo::entryZipCode(entry));
    drawCollection(zips);
}

void DlgMap::scaleSync(double altitude)
{
    m_txtScale->setText(areamaps::scaleText(altitude));
    // While the slider is set here, any Zoom call that arrives returns early, so the altitude is
    // not written back to the map.
    m_syncing = true;
    if (frmMain* main = m_ctx.mainWindow) {
        QSlider* slider = main->SlZoom();
        slider->setValue(areamaps::sliderPosition(altitude, slider->minimum(), slider->maximum()));
    }
    m_syncing = false;
}

bool DlgMap::Zoom(double& miles)
{
    // Returns true even when it ignores the call.
    if (m_syncing)
        return true;
    m_txtScale->setText(areamaps::scaleText(miles));
    if (m_map)
        m_map->setAltitude(miles);
    return true;
}

void DlgMap::ZoomToLocation(double latitude, double longitude)
{
    if (!m_map)
        return;
    if (const auto location = areamaps::AreaMap::location(latitude, longitude, 10.0))
        m_map->goTo(*location);
    // The scale is set to 10 miles even when the location is not valid.
    scaleSync(10.0);
}

void DlgMap::zoomStep(bool in)
{
    if (!m_map)
        return;
    if (in)
        m_map->zoomIn();
    else
        m_map->zoomOut();
    scaleSync(m_map->altitude());
}

void DlgMap::lookupClicked()
{
    LookUpZipInto(m_ctx, m_txtZip);
}

bool DlgMap::fCopy()
{
    m_mp1->copyMap();
    return true;
}

// Cut copies the map image and removes nothing.
bool DlgMap::fCut()
{
    return fCopy();
}

// Paste does nothing and reports success.
bool DlgMap::fPaste()
{
    return true;
}

bool DlgMap::fGetFilter(QString& filter)
{
    // Two extensions, with the description and the pattern separated by a pipe.
    filter = QStringLiteral("Graphics (*.jpg;*.bmp)|*.jpg;*.bmp");
    return true;
}

bool DlgMap::fSave(const QString& fileName)
{
    const BusyCursor busy;
    // Captures the map at the control's current size, and keeps it as the window's picture.
    m_pic = m_mp1->mapImage();
    const auto saved = areamaps::savePicture(m_pic, fileName, m_ctx.messages);
    if (!saved)
        m_ctx.messages.showMessage(saved.error().description, 2);
    // Returns true even after a failed save; the error has already been shown.
    return true;
}

void DlgMap::preparePicture()
{
    // The picture box keeps its fixed height and takes the map's shape; the map is drawn at
    // that size, so a printout is sharp rather than a screen picture stretched.
    const QSize control = m_mp1->size().expandedTo(QSize(1, 1));
    const int height = m_picHeight;
    // For example, a control of 800×600 with a height of 960 gives a width of 960·800/600 = 1280.
    const int width = std::max(1, static_cast<int>(std::lround(double(height) * control.width() / control.height())));
    m_pic = m_mp1->mapImage(QSize(width, height));
    m_picBox->resize(width, height);
}

bool DlgMap::fPrint()
{
    preparePicture();
    printPicture(m_ctx, this, m_pic);
    return true;
}

bool DlgMap::fPrintPreview()
{
    preparePicture();
    previewPicture(m_ctx, m_pic);
    return true;
}

} // namespace vz::gui
