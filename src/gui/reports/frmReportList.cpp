/*
 * Lists the standard and custom reports and produces the chosen one for the ZIP code typed above
 * the list. Custom entries run the shared GenerateReport command with the entry's template file.
 * Entries of type Std open a report viewer on their file under Reports/. create keeps a single
 * instance: an open list is taken out of its frame, refilled and handed back. The lookup button
 * points the shared lookup target at the ZIP box before opening the finder, and closing clears
 * that target only while it still points here.
 */
#include "gui/reports/frmReportList.h"

#include "gui/app/AppContext.h"
#include "gui/app/AppRoutines.h"
#include "gui/app/MessageService.h"
#include "gui/app/WindowPosition.h"
#include "gui/app/frmMain.h"
#include "core/reports/ReportCatalog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vz::gui {

namespace {

/// Twips to pixels at the screen's logical resolution.
int twips(QWidget* w, int value)
{
    // Integer division is used, so at 96 dpi 1800 twips give 1800*96/1440 = 120 pixels and 800
    // twips truncate to 53.
    return value * w->logicalDpiX() / 1440;
}

} // namespace

frmReportList::frmReportList(AppContext& context, QWidget* parent) : QWidget(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("frmReportList"));
    setWindowTitle(QStringLiteral("vellZip Manager - Report List"));
    resize(560, 380);
    setMinimumSize(440, 280);

    auto* zipLabel = new QLabel(QStringLiteral("Zip Code:"), this);
    m_txtZip = new QLineEdit(this);
    m_txtZip->setObjectName(QStringLiteral("txtZip"));
    m_txtZip->setMaximumWidth(100);
    zipLabel->setBuddy(m_txtZip);
    m_cmdLookup = new QPushButton(QStringLiteral("Zip Code Lookup"), this);
    m_cmdLookup->setObjectName(QStringLiteral("cmdLookup"));

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setRootIsDecorated(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHeaderLabels({QStringLiteral("Report Name"), QStringLiteral("Type"), QStringLiteral("Title")});
    m_list->setColumnWidth(0, twips(this, 1800));
    m_list->setColumnWidth(1, twips(this, 800));
    m_list->setColumnWidth(2, twips(this, 4200));

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKButton"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Close"), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_cancel->setToolTip(QStringLiteral("Close Window"));

    auto* top = new QHBoxLayout;
    top->addWidget(zipLabel);
    top->addWidget(m_txtZip);
    top->addWidget(m_cmdLookup);
    top->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &frmReportList::okClicked);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &frmReportList::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &frmReportList::closeWindow);
    connect(m_cmdLookup, &QPushButton::clicked, this, &frmReportList::lookupClicked);

    // The box starts with the application's current ZIP code.
    m_txtZip->setText(m_ctx.state.CurrentZip);
    loadReports();
}

void frmReportList::loadReports()
{
    // Clearing first keeps repeated loads from doubling the rows.
    m_list->clear();
    for (const reports::ReportListEntry& entry : reports::buildReportList(m_ctx.appFolder))
        new QTreeWidgetItem(m_list, {entry.name, entry.type, entry.title});
}

void frmReportList::okClicked()
{
    if (m_txtZip->text().isEmpty()) {
        m_ctx.messages.showMessage(QStringLiteral("Please Select a Zip Code before producing a report."), 2);
        m_txtZip->setFocus();
        return;
    }
    QTreeWidgetItem* row = m_list->currentItem();
    // A current item can exist without being selected, so both are checked.
    if (!row || !row->isSelected()) {
        m_ctx.messages.showMessage(QStringLiteral("Please Select a Report to produce."), 2);
        m_list->setFocus();
        return;
    }
    const QString name = row->text(0);
    // Any type other than Std is treated as a template, and .htm is appended to its name; for
    // example, Sales becomes Sales.htm.
    if (row->text(1) != u"Std") {
        m_ctx.windows.run(
            m_ctx, QStringLiteral("GenerateReport"),
            {{QStringLiteral("zip"), m_txtZip->text()}, {QStringLiteral("template"), name + QStringLiteral(".htm")}});
        return;
    }
    // Without a main window nothing opens and no message is shown.
    if (frmMain* m = m_ctx.mainWindow)
        m->openChild(QStringLiteral("frmRptViewer"),
                     {{QStringLiteral("ReportFile"), m_ctx.appFolder + QStringLiteral("Reports/") + name}});
}

void frmReportList::lookupClicked()
{
    m_ctx.ZipLookupTarget = m_txtZip;
    if (frmMain* m = m_ctx.mainWindow)
        m->openChild(QStringLiteral("frmZipFind"));
}

void frmReportList::closeWindow()
{
    m_frame.close();
}

void frmReportList::leaveFrame()
{
    m_frame.leave();
}

void frmReportList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_frame.placeOnShow(m_ctx);
}

void frmReportList::closeEvent(QCloseEvent* event)
{
    SaveWindowPosition(m_ctx, this);
    // Another window may have taken the target meanwhile, so only this window's own box is
    // cleared.
    if (m_ctx.ZipLookupTarget == m_txtZip)
        m_ctx.ZipLookupTarget = nullptr;
    QWidget::closeEvent(event);
}

QWidget* frmReportList::create(AppContext& context, const QVariantMap&)
{
    // One shared instance: an open list is handed back, out of its old frame, to be shown again.
    if (frmMain* m = context.mainWindow) {
        // An open list leaves its old frame before it is returned, so the caller can place it in a
        // new one. It is reloaded so that catalogue changes show.
        if (auto* open = qobject_cast<frmReportList*>(m->findChildWindow(QStringLiteral("frmReportList")))) {
            open->leaveFrame();
            open->loadReports();
            return open;
        }
    }
    return new frmReportList(context);
}

} // namespace vz::gui
