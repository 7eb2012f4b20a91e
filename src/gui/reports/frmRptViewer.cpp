/*
 * Shows a standard report in a window that drives itself from its first show: a zero-delay timer
 * runs firstActivation once the window is up, which runs the state wizard, loads the report
 * definition and starts a background job. The wizard hands back its choice by writing the
 * frmRptViewerStateList property, which is m_stateList. When the job finishes, reportBuilt either
 * keeps the laid-out document and shows page one, closes the window, or leaves it empty, depending
 * on the outcome. Closing the window cancels a job still running and clears the wait window.
 * Printing works only after a report has been built.
 */
#include "gui/reports/frmRptViewer.h"

#include "gui/reports/PrintDialogs.h"
#include "gui/print/ApplicationPrinter.h"
#include "gui/reports/frmBuilding.h"
#include "gui/reports/frmRptWiz.h"
#include "gui/reports/ReportPagePainter.h"
#include "gui/app/AppContext.h"
#include "gui/app/ChildWindow.h"
#include "gui/app/AppRoutines.h"
#include "gui/app/MessageService.h"
#include "gui/app/WindowPosition.h"
#include "gui/app/frmMain.h"
#include "core/data/Connections.h"
#include "core/data/DatabaseSource.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace vz::gui {

namespace {
// Separates a message's first sentence from the error description appended under it.
const QString kCrLf = QStringLiteral("\r\n");
}

frmRptViewer::frmRptViewer(AppContext& context, QWidget* parent) : QWidget(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("frmRptViewer"));
    setWindowTitle(QStringLiteral("vellZip Manager Report Viewer"));
    resize(900, 640);
    setMinimumSize(480, 320);

    // The viewer control: page navigation, print, and the page itself.
    m_viewer = new QWidget(this);
    m_viewer->setObjectName(QStringLiteral("CRViewer1"));
    // Every button starts disabled; reportBuilt enables all QPushButtons under m_viewer once a
    // report exists, so navigation and printing never run on an empty document.
    auto button = [this](const char* name, const QString& text, const QString& tip) {
        auto* b = new QPushButton(text, m_viewer);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        b->setEnabled(false);
        return b;
    };
    QPushButton* first = button("cmdFirstPage", QStringLiteral("|<"), QStringLiteral("First Page"));
    QPushButton* previous = button("cmdPreviousPage", QStringLiteral("<"), QStringLiteral("Previous Page"));
    QPushButton* next = button("cmdNextPage", QStringLiteral(">"), QStringLiteral("Next Page"));
    QPushButton* last = button("cmdLastPage", QStringLiteral(">|"), QStringLiteral("Last Page"));
    QPushButton* print = button("cmdPrint", QStringLiteral("Print..."), QStringLiteral("Print Report"));
    m_pageLabel = new QLabel(m_viewer);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    // Previous and Next may pass an index out of range (Previous on page 0 asks for -1); showPage
    // clamps it, so the buttons need no bounds checks of their own.
    connect(first, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(previous, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(last, &QPushButton::clicked, this, [this] { showPage(static_cast<int>(m_doc.pages.size()) - 1); });
    connect(print, &QPushButton::clicked, this, [this] { fPrint(); });

    auto* bar = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{first, previous, m_pageLabel, next, last})
        bar->addWidget(w);
    bar->addStretch(1);
    bar->addWidget(print);

    // Has no parent here; setWidget below reparents it into the scroll area, which then owns it.
    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("picPage"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(m_viewer);
    m_scroll->setWidget(m_picture);
    // A resizable widget lets the label fill the viewport, so a page smaller than the window is
    // centred by the label's alignment.
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto* inner = new QVBoxLayout(m_viewer);
    inner->setContentsMargins(4, 4, 4, 0);
    inner->addLayout(bar);
    inner->addWidget(m_scroll, 1);

    // The viewer control fills the window.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_viewer);
}

frmRptViewer::~frmRptViewer()
{
    // m_building is a QPointer that becomes null once the wait window is destroyed elsewhere, so
    // only a live window is deleted here.
    if (m_building)
        delete m_building;
}

void frmRptViewer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show starts the report; later shows, such as after a restore from minimised,
    // must not rerun the wizard.
    if (m_activated)
        return;
    m_activated = true;
    RestoreWindowPosition(m_ctx, this);
    // Once the window is up, so that the state window opens over it.
    QTimer::singleShot(0, this, &frmRptViewer::firstActivation);
}

void frmRptViewer::firstActivation()
{
    {
        // The braces end the wizard's life before the report is opened. Setting frm lets its OK or
        // Cancel write the state list into this window's property.
        frmRptWiz wiz(m_ctx, m_ctx.mainWindow ? static_cast<QWidget*>(m_ctx.mainWindow) : this);
        wiz.frm = this;
        // With no readable state table the wizard is never shown and the window closes.
        if (!wiz.loadStates()) {
            closeWindow();
            return;
        }
        wiz.exec();
    }
    // "Cancel" is the value the wizard writes for any close other than OK.
    if (m_stateList == u"Cancel") {
        closeWindow();
        return;
    }
    // "sales" becomes "sales.rpt"; a name already ending in ".rpt" is kept as given.
    if (!m_reportName.endsWith(QStringLiteral(".rpt")))
        m_reportName += QStringLiteral(".rpt");
    if (!openReport()) {
        closeWindow();
        return;
    }
    viewReport();
}

bool frmRptViewer::openReport()
{
    // On failure the message carries the loader's error description after a line break; m_def is
    // assigned only on success.
    auto def = reports::loadReportDefinition(m_reportName);
    if (!def) {
        m_ctx.messages.showMessage(QStringLiteral("The report ") + m_reportName + QStringLiteral(" cannot be opened.") +
                                       kCrLf + def.error().description,
                                   2);
        return false;
    }
    m_def = std::move(*def);
    // Checked after the definition loads, so a bad report file is reported before a missing
    // database.
    if (!m_ctx.connections.ZipDB) {
        m_ctx.messages.showMessage(QStringLiteral("The ZIP code database is not open."), 2);
        return false;
    }
    return true;
}

void frmRptViewer::viewReport()
{
    if (frmMain* m = m_ctx.mainWindow)
        m->setResultsText(QStringLiteral("Working..."));
    // Parented to the main window, so the wait window shows over it rather than inside this child
    // window.
    m_building = new frmBuilding(m_ctx, m_ctx.mainWindow);
    m_building->show();
    setCursor(Qt::WaitCursor);

    // The tables are read through a connection of the job's own, off the GUI thread: the wait
    // window animates and Options > Apply may replace the shared connection meanwhile.
    AppContext& c = m_ctx;
    const data::DatabaseSource database =
        c.jobSource(*c.connections.ZipDB);
    m_job = new ValueJob<reports::ReportBuildOutcome>(this);
    connect(m_job, &Job::finished, this, &frmRptViewer::reportBuilt);
    // The definition, name, states and today's date are captured by value, so the job reads none
    // of this window's members while it runs.
    m_job->start([database, def = m_def, name = m_reportName, states = m_stateList,
                  date = QDate::currentDate()](JobControl& control) -> Result<reports::ReportBuildOutcome> {
        return reports::buildStandardReport(def, name, states, database, date, control);
    });
}

void frmRptViewer::reportBuilt(const Status& status)
{
    // Cursor, wait window and results text are reset first, so every branch below leaves them
    // cleared.
    unsetCursor();
    viewingFinished();
    // Also taken when the job succeeds without a value; the description part is then empty.
    if (!status || !m_job->value()) {
        m_ctx.messages.showMessage(QStringLiteral("The report ") + m_reportName +
                                       QStringLiteral(" cannot be produced.") + kCrLf +
                                       (status ? QString() : status.error().description),
                                   2);
        return;
    }
    reports::ReportBuildOutcome outcome = std::move(*m_job->value());
    switch (outcome.kind) {
    case reports::ReportBuildOutcome::Built:
        m_doc = std::move(outcome.document);
        m_formula = outcome.formula;
        // m_viewed is what lets fPrint go ahead.
        m_viewed = true;
        for (QPushButton* b : m_viewer->findChildren<QPushButton*>())
            b->setEnabled(true);
        showPage(0);
        // The report takes the keyboard back: the state and wait windows left it with the main
        // window, whose first field is the ZIP bar's.
        ChildFrame(this).activate();
        m_scroll->setFocus();
        break;
    case reports::ReportBuildOutcome::NoDatabase:
    // Without the database or a readable table there is nothing to show, so the window closes
    // after the message.
    case reports::ReportBuildOutcome::TableUnreadable:
        m_ctx.messages.showMessage(outcome.message, 2);
        closeWindow();
        break;
    case reports::ReportBuildOutcome::BuildFailed:
        // The window stays, empty.
        m_ctx.messages.showMessage(outcome.message, 2);
        break;
    case reports::ReportBuildOutcome::Cancelled:
        // No message: the user chose to stop.
        break;
    }
}

// Called from reportBuilt and from closeEvent. After the delete the QPointer is null, so a second
// call neither closes nor deletes anything.
void frmRptViewer::viewingFinished()
{
    if (m_building)
        m_building->close();
    delete m_building;
    if (frmMain* m = m_ctx.mainWindow)
        m->setResultsText(QString());
}

void frmRptViewer::showPage(int index)
{
    // Also covers Last with no pages, whose index would be -1.
    if (m_doc.pages.empty())
        return;
    // With 3 pages, index 5 becomes 2 and the label reads "Page 3 of 3"; index -1 becomes 0. Each
    // call renders the page anew.
    m_page = std::clamp(index, 0, static_cast<int>(m_doc.pages.size()) - 1);
    m_picture->setPixmap(QPixmap::fromImage(ReportPagePainter::render(m_doc, m_page)));
    m_pageLabel->setText(QStringLiteral("Page %1 of %2").arg(m_page + 1).arg(m_doc.pages.size()));
}

bool frmRptViewer::fPrint()
{
    // Returns true even when nothing is printed, as after a cancelled dialog.
    if (!m_viewed)
        return true;
    QPrinter printer(QPrinter::HighResolution);
    // The application's printer and paper; the report keeps its own orientation.
    preparePrinter(printer);
    QPrintDialog dialog(&printer, m_ctx.mainWindow ? static_cast<QWidget*>(m_ctx.mainWindow) : this);
    dialog.setWindowTitle(QStringLiteral("Print Report"));
    // Limits the page range the user can pick to 1 through the page count.
    dialog.setMinMax(1, static_cast<int>(m_doc.pages.size()));
    if (!execPrintDialog(dialog))
        return true;
    // Print errors end silently, as a cancelled dialog does.
    ReportPagePainter::print(printer, m_doc);
    return true;
}

void frmRptViewer::closeWindow()
{
    // Closes through the child frame, so the frame around this widget goes too.
    ChildFrame(this).close();
}

void frmRptViewer::closeEvent(QCloseEvent* event)
{
    SaveWindowPosition(m_ctx, this);
    // A report still being built is dropped with the window (its job stops); the wait window
    // and "Working..." go with it.
    if (m_job && m_job->isRunning()) {
        // Cancelling the job alone would leave the wait window and the results text up, since
        // reportBuilt may not run for a job stopped this way.
        m_job->cancel();
        viewingFinished();
    }
    // Closes a wait window still open in any other state.
    if (m_building)
        m_building->close();
    QWidget::closeEvent(event);
}

QWidget* frmRptViewer::create(AppContext& context, const QVariantMap& args)
{
    auto* w = new frmRptViewer(context);
    // A missing "ReportFile" argument leaves the name empty, and firstActivation then looks for
    // ".rpt".
    w->setReportName(args.value(QStringLiteral("ReportFile")).toString());
    return w;
}

} // namespace vz::gui
