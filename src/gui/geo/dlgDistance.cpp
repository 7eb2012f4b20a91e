/*
 * A distance calculator window that resolves two typed ZIP codes to stored locations as they are
 * typed, and shows the great-circle distance and bearing between them, with the bearing drawn on a
 * small compass picture. It can also list the ZIP codes within a radius of the source and export
 * that list to a text file. m_source and m_dest follow their boxes through zipChanged, and
 * computeClicked reads them. The constructor builds the controls, draws the blank compass and
 * starts a background job that builds the ZIP index on a connection of its own. An export runs as
 * a job owned by the main window, using the source saved at search time. While it runs, an
 * application-wide event filter turns Esc into a cancel, and exportEnded restores the window.
 */
#include "gui/geo/dlgDistance.h"

#include "gui/app/AppContext.h"
#include "gui/app/ChildWindow.h"
#include "gui/app/AppRoutines.h"
#include "gui/app/BusyCursor.h"
#include "gui/app/Controls.h"
#include "gui/app/FileDialogService.h"
#include "gui/app/MessageService.h"
#include "gui/app/WindowPosition.h"
#include "gui/app/frmMain.h"
#include "core/common/Formats.h"
#include "core/common/Job.h"
#include "core/data/Connections.h"
#include "core/data/DatabaseSource.h"
#include "core/geo/Geodesy.h"
#include "core/geo/RadiusExport.h"
#include "core/geo/RadiusSearch.h"
#include "core/geo/ZipIndex.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStringListModel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace vz::gui {
namespace {

// Used by drawCourse to turn degrees into radians.
constexpr double kPi = 3.14159265358979;
// Side of the square compass picture in pixels; toPixels maps the 200-unit user scale onto it.
constexpr int kCompassPixels = 120;

const QString kCrLf = QStringLiteral("\r\n");

// Compass user scale: x from -100 (left) to 100 (right), y from 100 (top) to -100 (bottom).
QPointF toPixels(double x, double y)
{
    // Worked values: (0, 0) gives (60, 60), the centre; (-100, 100) gives (0, 0); (100, -100)
    // gives (120, 120).
    return {(x + 100.0) / 200.0 * kCompassPixels, (100.0 - y) / 200.0 * kCompassPixels};
}

// A latitude or longitude of exactly 0 counts as no position; zipChanged resets both to 0 whenever
// a code is not found.
bool hasCoordinates(const data::ZipLocation& location)
{
    return location.Latitude != 0.0 && location.Longitude != 0.0;
}

// A sunken panel used for read-only results such as city, distance and bearing.
QLabel* makeLabel(const QString& name, const QString& toolTip = {})
{
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setToolTip(toolTip);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(150);
    return label;
}

QLineEdit* makeBox(const QString& name, const QString& toolTip)
{
    auto* box = new QLineEdit;
    box->setObjectName(name);
    box->setToolTip(toolTip);
    return box;
}

} // namespace

// m_db is the shared ZipDB connection taken at construction; closeEvent releases it, and from then
// on connectionUsable reports an error instead.
dlgDistance::dlgDistance(AppContext& context, QWidget* parent)
    : QWidget(parent), m_ctx(context), m_db(m_ctx.connections.ZipDB)
{
    setObjectName(QStringLiteral("dlgDistance"));
    setWindowTitle(QStringLiteral("vellZip Manager - Distance Calculator"));
    setBorderStyle(this, FixedDialog);
    buildUi();

    // Every edit re-resolves the code; index 0 is the source row and 1 the destination row, as in
    // the lookup buttons.
    connect(m_txtSource, &QLineEdit::textChanged, this, [this] { zipChanged(0); });
    connect(m_txtDest, &QLineEdit::textChanged, this, [this] { zipChanged(1); });
    for (int i = 0; i < 2; ++i)
        connect(m_cmdLookup[static_cast<std::size_t>(i)], &QPushButton::clicked, this, [this, i] { lookupClicked(i); });
    connect(m_cmdCompute, &QPushButton::clicked, this, &dlgDistance::computeClicked);
    connect(m_cmdExport, &QPushButton::clicked, this, &dlgDistance::exportClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &dlgDistance::closeClicked);

    // Starts from a blank compass; drawCourse later paints onto this picture.
    drawCompass();
    prepareIndex();
}

dlgDistance::~dlgDistance()
{
    // The job belongs to the main window, so it could outlive this window; it is stopped here and
    // m_export, a QPointer, is null once it is gone.
    if (m_export)
        m_export->cancel();
    // The finder must not write into a box that is gone.
    QPointer<QObject>& target = m_ctx.ZipLookupTarget;
    if (target == m_txtSource || target == m_txtDest)
        target = nullptr;
}

void dlgDistance::buildUi()
{
    m_txtSource = makeBox(QStringLiteral("txtSource"), QStringLiteral("Source Zip Code"));
    m_txtDest = makeBox(QStringLiteral("txtDest"), QStringLiteral("Destination Zip Code"));
    m_txtRadius = makeBox(QStringLiteral("txtRadius"), QStringLiteral("Search Radius"));
    for (QLineEdit* box : {m_txtSource, m_txtDest, m_txtRadius})
        box->setMaximumWidth(90);
    // Button 0 sits on the source row and button 1 on the destination row, matching the index
    // lookupClicked receives.
    for (std::size_t i = 0; i < m_cmdLookup.size(); ++i) {
        m_cmdLookup[i] =
            makeButton(QStringLiteral("cmdLookup_%1").arg(i), QStringLiteral("..."), QStringLiteral("Zip Code Lookup"));
        m_cmdLookup[i]->setMaximumWidth(30);
    }
    m_lblSource = makeLabel(QStringLiteral("lblSource"));
    m_lblDest = makeLabel(QStringLiteral("lblDest"));
    m_lblDistance = makeLabel(QStringLiteral("lblDistance"), QStringLiteral("Distance between Zip Code Centers"));
    m_lblDirection = makeLabel(QStringLiteral("lblDirection"),
                               QStringLiteral("Bearing From Source Zip Code to Destination Zip Code"));
    m_lblTotRadius = new QLabel;
    m_lblTotRadius->setObjectName(QStringLiteral("lblTotRadius"));
    m_dPic = new QLabel;
    m_dPic->setObjectName(QStringLiteral("dPic"));
    m_dPic->setToolTip(QStringLiteral("Direction"));
    m_dPic->setFixedSize(kCompassPixels, kCompassPixels);
    m_cmdCompute = makeButton(QStringLiteral("cmdCompute"), QStringLiteral("Compute"),
                              QStringLiteral("Compute Distances and retrieve Nearby Zip Codes"));
    m_cancelButton =
        makeButton(QStringLiteral("CancelButton"), QStringLiteral("&Close"), QStringLiteral("Close Window"));
    m_cmdExport = makeButton(QStringLiteral("cmdExport"), QStringLiteral("Export"),
                             QStringLiteral("Export Zip Codes found within Radius"));
    m_cmdExport->setEnabled(false);
    m_list1 = new QListView;
    m_list1->setObjectName(QStringLiteral("List1"));
    m_list1->setToolTip(QStringLiteral("Zip Codes Found Within Radius"));
    m_list1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A list of ten thousand entries is laid out from one row's height, not entry by entry.
    m_list1->setUniformItemSizes(true);
    m_list1Entries = new QStringListModel(this);
    m_list1->setModel(m_list1Entries);
    QFont fixedFont(QStringLiteral("Monospace"));
    fixedFont.setStyleHint(QFont::TypeWriter);
    m_list1->setFont(fixedFont);

    auto* zips = new QGroupBox(QStringLiteral(" Zip Codes "));
    auto* zipGrid = new QGridLayout(zips);
    zipGrid->addWidget(new QLabel(QStringLiteral("Starting Zip Code:")), 0, 0);
    zipGrid->addWidget(m_txtSource, 0, 1);
    zipGrid->addWidget(m_cmdLookup[0], 0, 2);
    zipGrid->addWidget(m_lblSource, 0, 3);
    zipGrid->addWidget(new QLabel(QStringLiteral("Destination Zip:")), 1, 0);
    zipGrid->addWidget(m_txtDest, 1, 1);
    zipGrid->addWidget(m_cmdLookup[1], 1, 2);
    zipGrid->addWidget(m_lblDest, 1, 3);
    zipGrid->addWidget(new QLabel(QStringLiteral("Distance:")), 2, 0);
    zipGrid->addWidget(m_lblDistance, 2, 1, 1, 3);
    zipGrid->addWidget(new QLabel(QStringLiteral("Direction:")), 3, 0);
    zipGrid->addWidget(m_lblDirection, 3, 1, 1, 3);
    // The compass spans all four rows of column 4, beside the code, distance and direction rows.
    zipGrid->addWidget(m_dPic, 0, 4, 4, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_cmdCompute);
    buttons->addWidget(m_cancelButton);
    buttons->addStretch();
    zipGrid->addLayout(buttons, 0, 5, 4, 1);

    auto* radius = new QGroupBox(QStringLiteral(" Find Zip Codes in a Radius "));
    auto* radiusGrid = new QGridLayout(radius);
    radiusGrid->addWidget(new QLabel(QStringLiteral("Search Radius:")), 0, 0);
    radiusGrid->addWidget(m_txtRadius, 0, 1);
    radiusGrid->addWidget(m_lblTotRadius, 0, 2);
    radiusGrid->setColumnStretch(2, 1);
    radiusGrid->addWidget(m_cmdExport, 0, 3);
    radiusGrid->addWidget(m_list1, 1, 0, 1, 4);

    auto* warning = new QGroupBox(QStringLiteral(" Warning!! "));
    auto* warningLayout = new QVBoxLayout(warning);
    auto* warningText = new QLabel(
        QStringLiteral("All calculations are estimates computed using the approximate geographic center of each zip "
                       "code.  Distances are computed using a 'line of flight' or 'Great Circle' method and do not "
                       "represent driving distances."));
    warningText->setWordWrap(true);
    warningLayout->addWidget(warningText);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(zips);
    layout->addWidget(radius, 1);
    layout->addWidget(warning);

    // Tab goes through the boxes in the order a person fills them, then to Compute.
    const QList<QWidget*> order = {m_txtSource,  m_cmdLookup[0], m_txtDest, m_cmdLookup[1], m_txtRadius,
                                   m_cmdCompute, m_cancelButton, m_list1,   m_cmdExport};
    // Each pair links order[i - 1] to order[i], so Tab walks the list from first to last.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// The first search would read every ZIP centre on the GUI thread; a job reads them meanwhile on
// a connection of its own and hands the index to the window's connection.
void dlgDistance::prepareIndex()
{
    // Nothing to prepare without an open connection, or when an index already current for this
    // database exists.
    if (!m_db || !m_db->handle() || geo::ZipIndex::current(*m_db))
        return;
    // Taken before the job reads: a change committed after it makes the first search read anew.
    const data::Database::DataMark mark = m_db->dataMark();
    // The job opens its own connection from this source on the worker, since m_db belongs to the
    // GUI thread.
    const data::DatabaseSource database =
        m_ctx.jobSource(*m_db);
    using IndexJob = ValueJob<std::shared_ptr<const geo::ZipIndex>>;
    auto* job = new IndexJob(this);
    // Runs on the window's thread. The index is kept only after a successful build that produced a
    // non-null index, and only while the window's connection is still open. It is tagged with the
    // earlier mark so that later changes make it stale.
    connect(job, &Job::finished, this, [this, job, mark](const Status& status) {
        if (status && job->value() && *job->value() && m_db && m_db->handle())
            geo::ZipIndex::keep(*m_db, *job->value(), mark);
        // Deleted whether the build succeeded or not.
        job->deleteLater();
    });
    // Runs on the worker; a failure to open the connection becomes the job's error status.
    job->start([database](JobControl&) -> Result<std::shared_ptr<const geo::ZipIndex>> {
        auto db = database.open();
        if (!db)
            return std::unexpected(db.error());
        return geo::ZipIndex::build(**db);
    });
}

void dlgDistance::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only now is the window inside its MDI frame, which is what carries the position.
    if (!m_positionRestored) {
        m_positionRestored = true;
        RestoreWindowPosition(m_ctx, this);
    }
}

void dlgDistance::closeEvent(QCloseEvent* event)
{
    // Closing mid-export stops the export as Esc does; it ends on its own and says so.
    if (m_export) {
        m_export->cancel();
        // Removed now rather than in exportEnded, which the finished handler reaches only while
        // the window still exists.
        qApp->removeEventFilter(this);
    }
    SaveWindowPosition(m_ctx, this);
    // Releases the connection; later lookups in this window report the connection as unusable.
    m_db.reset();
    QWidget::closeEvent(event);
}

void dlgDistance::closeClicked()
{
    // Closes the frame that holds this widget, which in turn runs closeEvent.
    ChildFrame(this).close();
}

// Reports the error itself, so callers only need to return on false.
bool dlgDistance::connectionUsable()
{
    if (m_db)
        return true;
    showDatabaseError(m_ctx.messages, connectionUnusableError(), 2);
    return false;
}

void dlgDistance::zipChanged(int index)
{
    QLineEdit* box = index == 0 ? m_txtSource : m_txtDest;
    QLabel* label = index == 0 ? m_lblSource : m_lblDest;
    data::ZipLocation& location = index == 0 ? m_source : m_dest;
    // Trimmed, so surrounding blanks do not count toward the five characters.
    const QString zip = fmt::trimBlanks(box->text());

    label->clear();
    // The location follows the box, so that no result is computed for a code no longer shown.
    location = data::ZipLocation{zip, {}, {}, 0.0, 0.0};
    // Only five-character codes are looked up; "1234", for example, leaves a location holding just
    // the code with zero coordinates.
    if (zip.size() != 5 || !connectionUsable())
        return;
    // An error is shown as a message, while a plain "not found" leaves the label empty and the
    // coordinates at 0.
    const auto found = data::GetZipLocation(*m_db, zip, location);
    if (!found) {
        // Reset to the code alone, so a failed read leaves the location as if nothing were found.
        location = data::ZipLocation{zip, {}, {}, 0.0, 0.0};
        showDatabaseError(m_ctx.messages, found.error(), 2);
        return;
    }
    if (!*found)
        return;
    // Only source codes are added to the recent list.
    if (index == 0)
        AddRecentZip(m_ctx, zip);
    label->setText(fmt::trimBlanks(location.MajorCity) + QStringLiteral(", ") + location.State);
}

void dlgDistance::lookupClicked(int index)
{
    // The finder writes the chosen code into the box, whose textChanged then runs zipChanged; the
    // destructor clears this target.
    LookUpZipInto(m_ctx, index == 0 ? m_txtSource : m_txtDest);
}

void dlgDistance::computeClicked()
{
    // Redrawing the blank compass removes the previous course line, and the list is emptied before
    // any new result.
    drawCompass();
    m_list1Entries->setStringList({});

    // Two empty boxes are not "the same ZIP code": they fall through to the messages below.
    if (!m_source.ZipCode.isEmpty() && m_source.ZipCode == m_dest.ZipCode) {
        m_lblDistance->setText(QStringLiteral("0 miles"));
        m_lblDirection->setText(QStringLiteral("0\u00B0"));
        return;
    }

    BusyCursor busy;
    m_cmdExport->setEnabled(false);
    int count = 0;
    // A radius of 0 or less skips the search, leaving count at 0.
    if (const double radius = fmt::numericValue(m_txtRadius->text()); radius > 0.0) {
        const std::optional<int> listed = listWithinRadius(radius);
        // The search failed or found nothing; the message is already shown and the labels cleared,
        // so no pair distance is shown either.
        if (!listed)
            return;
        count = *listed;
    }
    // With nothing listed, the "found" label is cleared and Export stays disabled.
    if (count < 1) {
        m_lblTotRadius->clear();
    } else {
        m_cmdExport->setEnabled(true);
        m_lblTotRadius->setText(QString::number(count) + QStringLiteral(" found"));
    }
    showPairDistance();
}

std::optional<int> dlgDistance::listWithinRadius(double radius)
{
    if (!connectionUsable())
        return std::nullopt;
    QStringList results;
    const auto n = geo::RadiusSearch(*m_db, m_source.ZipCode, radius, results);
    // Both a failed search and an empty result clear the three result labels.
    if (!n || *n < 1) {
        m_lblDirection->clear();
        m_lblDistance->clear();
        m_lblTotRadius->clear();
        if (n)
            data::ShowNoInfoMessage(m_ctx.messages);
        else if (n.error().number == 6)
            m_ctx.messages.showMessage(QStringLiteral("The search radius is too large."), 1);
        else
            showDatabaseError(m_ctx.messages, n.error(), 2);
        return std::nullopt;
    }
    // Sorted once as text (the zero-padded distances put the nearest first) and shown at once.
    geo::sortEntries(results);
    m_list1Entries->setStringList(results);
    // The export measures from this saved source, so editing the source box after a search does
    // not change the centre of the exported list.
    m_listSource = m_source;
    return *n;
}

void dlgDistance::showPairDistance()
{
    // True only when both locations have non-zero latitude and longitude.
    const bool allCoordinates = hasCoordinates(m_source) && hasCoordinates(m_dest);
    double distance = 0.0;
    // An empty destination box means only a radius search was wanted; the distance stays 0 and no
    // message appears.
    if (!m_txtDest->text().isEmpty()) {
        if (fmt::trimBlanks(m_txtSource->text()).isEmpty() || fmt::trimBlanks(m_txtDest->text()).isEmpty()) {
            m_ctx.messages.showMessage(
                QStringLiteral("Please select two valid zip codes before performing distance calculations"), 1);
        } else if (allCoordinates) {
            distance = geo::calcDistance(m_source.Latitude, m_source.Longitude, m_dest.Latitude, m_dest.Longitude);
            // Two distinct codes at the same spot: both labels get zeros here, and formatMiles
            // below then rewrites the distance label.
            if (distance == 0.0) {
                m_lblDistance->setText(QStringLiteral("0 miles"));
                m_lblDirection->setText(QStringLiteral("0\u00B0"));
            }
        } else {
            // Names whichever code lacks coordinates; when both lack them, it names the source.
            m_ctx.messages.showMessage(QStringLiteral("No coordinates on file for zip code ") +
                                           (hasCoordinates(m_source) ? m_dest.ZipCode : m_source.ZipCode),
                                       1);
        }
    }
    // Also where the distance came out 0 between two codes: the number form wins, the "0°" stays.
    m_lblDistance->setText(geo::formatMiles(distance));

    // Equal positions give no bearing, so the direction label keeps whatever it already shows,
    // such as the "0°" set above.
    const bool samePosition = m_source.Latitude == m_dest.Latitude && m_source.Longitude == m_dest.Longitude;
    if (allCoordinates && !samePosition) {
        const double bearing =
            geo::calcBearing(m_source.Latitude, m_source.Longitude, m_dest.Latitude, m_dest.Longitude);
        m_lblDirection->setText(geo::formatBearing(bearing, geo::compassPoint(bearing)));
        drawCourse(bearing);
    } else if (!allCoordinates) {
        m_lblDirection->clear();
    }
}

void dlgDistance::exportClicked()
{
    // The dialog service is shared, so every field is set here rather than trusting what an
    // earlier caller left behind.
    FileDialogService& dialog = m_ctx.files;
    dialog.DialogTitle = QStringLiteral("vellZip Manager - Select Export File");
    dialog.Filter = QStringLiteral("Text Files (*.csv; *.txt)|*.csv; *.txt");
    dialog.FileName.clear();
    dialog.DefaultExt.clear();
    // The save style, because the shared dialog's open style accepts only files that exist and
    // the export mostly writes new ones; the export asks its own overwrite question.
    if (!dialog.ShowSave(this, false) || dialog.FileName.isEmpty())
        return;
    const QString fileName = dialog.FileName;
    if (!connectionUsable())
        return;

    // Only an Ok answer goes on to overwrite an existing file.
    if (FileExists(fileName) &&
        m_ctx.messages.showMessage(QStringLiteral("Overwrite Existing File?"), 5) != msganswer::Ok)
        return;

    // A copy of the listed entries, handed to the job by value.
    const QStringList entries = m_list1Entries->stringList();

    // The export reads through a connection of its own on a worker: the window stays responsive
    // and Options > Apply may replace the shared connection meanwhile.
    const data::DatabaseSource database =
        m_ctx.jobSource(*m_db);
    frmMain* main = m_ctx.mainWindow;
    // Parented to the main window when there is one, so the job and its finished handler survive
    // this window closing.
    auto* job = new ValueJob<geo::ExportOutcome>(main ? static_cast<QObject*>(main) : this);
    m_export = job;
    // Everything below runs in the job's context and reaches the window only through a guard.
    const QPointer<dlgDistance> self(this);
    // The context outlives every window and job: the lambdas may hold it.
    AppContext& context = m_ctx;
    showProgressInResults(*job, context);
    // Runs in the job's context even after the window is gone. A failed status is shown as an open
    // error; on success, tellUser decides whether completion is also announced.
    connect(job, &Job::finished, job, [&context, job, self, fileName](const Status& status) {
        if (self)
            self->exportEnded();
        bool done = false;
        if (!status)
            context.messages.showMessage(
                QStringLiteral("Error opening file ") + fileName + kCrLf + status.error().description, 2);
        else if (job->value())
            done = geo::RadiusExport::tellUser(*job->value(), fileName, context.messages);
        if (done)
            context.messages.showMessage(QStringLiteral("Export completed successfully"), 1);
        // The job deletes itself after reporting, in every outcome.
        job->deleteLater();
    });

    // The controls are disabled, the cursor set and the filter installed; exportEnded reverses all
    // three.
    setControlsEnabled(false);
    setCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
    // The index the search used, when it is still current, answers the lookups from memory.
    std::shared_ptr<const geo::ZipIndex> index = geo::ZipIndex::current(*m_db);
    // The worker captures only copies and the shared index, never the window.
    job->start([database, source = m_listSource, entries, fileName,
                index = std::move(index)](JobControl& control) -> Result<geo::ExportOutcome> {
        return geo::exportRadiusList(database, source, entries, fileName, control, index);
    });
}

void dlgDistance::exportEnded()
{
    // Undoes exactly what exportClicked set up before starting the job.
    qApp->removeEventFilter(this);
    m_export = nullptr;
    setControlsEnabled(true);
    unsetCursor();
}

bool dlgDistance::eventFilter(QObject* watched, QEvent* event)
{
    // While an export runs, Esc (or Ctrl+Break) anywhere in this window stops it. The controls
    // are disabled then, so the keys arrive at the window frame or the MDI area.
    if (m_export && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool cancelKey = isJobCancelKey(*key);
        // Disabling the controls may push the focus out of this window, e.g. into the ZIP bar.
        auto* target = qobject_cast<QWidget*>(watched);
        const frmMain* main = m_ctx.mainWindow;
        // The key is ours when it goes to this window, one of its children, or an ancestor such as
        // the MDI frame or area. It is also ours when the main window's active child is this
        // window, even though the focus went elsewhere.
        const bool ours = (target && (target == this || isAncestorOf(target) || target->isAncestorOf(this))) ||
                          (main && main->activeChild() == this);
        if (cancelKey && ours) {
            m_export->cancel();
            // Consumed, so the key triggers nothing else.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void dlgDistance::setControlsEnabled(bool enabled)
{
    const QList<QWidget*> controls = {m_txtSource,  m_txtDest,      m_txtRadius, m_cmdLookup[0], m_cmdLookup[1],
                                      m_cmdCompute, m_cancelButton, m_cmdExport, m_list1,        m_dPic};
    for (QWidget* control : controls)
        control->setEnabled(enabled);
}

void dlgDistance::drawCompass()
{
    // A fresh picture each time, which also wipes any course line.
    QPixmap picture(kCompassPixels, kCompassPixels);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setPen(Qt::black);
    // The axes run from -80 to 80 units, that is, from pixel 12 to 108.
    p.drawLine(toPixels(0, -80), toPixels(0, 80));
    p.drawLine(toPixels(-80, 0), toPixels(80, 0));
    // Arial where installed; the font system picks its nearest sans otherwise.
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(6);
    p.setFont(font);
    const struct
    {
        const char* text;
        double x;
        double y;
    } marks[] = {{"N", -5, 98}, {"S", -4, -81}, {"W", -98, 10}, {"E", 85, 10}};
    for (const auto& mark : marks) {
        const QPointF topLeft = toPixels(mark.x, mark.y);
        // The box is as large as the picture, so only its top-left corner places the letter and
        // the text is not cut off.
        p.drawText(QRectF(topLeft, QSizeF(kCompassPixels, kCompassPixels)), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromLatin1(mark.text));
    }
    p.end();
    m_dPic->setPixmap(picture);
}

void dlgDistance::drawCourse(double bearing)
{
    // Turns a compass bearing (clockwise from north) into an angle counter-clockwise from east.
    // Bearing 0 gives 450° and points up to (0, 80); bearing 180 gives 270° and points down;
    // bearing 90 gives 360° and points right. Coordinates are rounded down to whole units.
    const double angle = std::fabs(bearing - 450.0) / 180.0 * kPi;
    const double x = std::floor(std::cos(angle) * 80.0);
    const double y = std::floor(std::sin(angle) * 80.0);
    // Draws on the current picture, so the line sits over the compass; computeClicked redraws the
    // blank compass first, so only one line shows.
    QPixmap picture = m_dPic->pixmap();
    QPainter p(&picture);
    p.setPen(Qt::black);
    p.drawLine(toPixels(0, 0), toPixels(x, y));
    p.end();
    m_dPic->setPixmap(picture);
}

QWidget* dlgDistance::create(AppContext& context, const QVariantMap&)
{
    return new dlgDistance(context);
}

} // namespace vz::gui
