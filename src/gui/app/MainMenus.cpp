// Menu bar and popup menus of the main window.

#include "gui/app/AppContext.h"
#include "gui/app/ChildCommands.h"
#include "gui/app/WindowRegistry.h"
#include "gui/app/frmMain.h"

#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>

namespace vz::gui {

// Adds a named action so it can be found by object name; a null command leaves it unconnected for
// the caller to wire, as the View toggles are.
QAction* frmMain::addItem(QMenu* menu, const char* name, const QString& caption, std::function<void()> command,
                          const QKeySequence& shortcut)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    // The command is moved into the slot; with this as context the connection ends when the main
    // window is destroyed.
    if (command)
        connect(a, &QAction::triggered, this, [command = std::move(command)] { command(); });
    return a;
}

QMenu* frmMain::addSubmenu(QMenu* parent, const char* name, const QString& caption)
{
    // A null parent puts the submenu on the menu bar; otherwise it nests under parent.
    QMenu* sub = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    sub->setObjectName(QString::fromLatin1(name));
    // Both the menu and its bar action carry the name, so either can be found by it.
    sub->menuAction()->setObjectName(QString::fromLatin1(name));
    return sub;
}

QAction* frmMain::addBar(QMenu* menu, const char* name)
{
    // Separators are named too, so they can be found and shown or hidden later.
    QAction* bar = menu->addSeparator();
    bar->setObjectName(QString::fromLatin1(name));
    return bar;
}

void frmMain::buildMenus()
{
    // The call order is the order of the menu bar: File, Edit, View, Data, Tools, Window, Help.
    buildFileMenu();
    buildEditViewMenus();
    buildDataToolsMenus();
    buildWindowHelpMenus();
}

void frmMain::buildFileMenu()
{
    QMenu* file = addSubmenu(nullptr, "mnuFile", QStringLiteral("&File"));
    // New is built with its shortcut and then hidden straight away.
    addItem(
        file, "mnuFileNew", QStringLiteral("&New"), [this] { newPicture(); }, QKeySequence(QStringLiteral("Ctrl+N")))
        ->setVisible(false);
    addItem(
        file, "mnuFileOpen", QStringLiteral("&Open..."), [this] { fileOpen(); },
        QKeySequence(QStringLiteral("Ctrl+O")));
    addItem(file, "mnuFileClose", QStringLiteral("&Close"), [this] { closeActiveChild(); });
    addBar(file, "mnuFileBar0");
    addItem(
        file, "mnuFileSave", QStringLiteral("&Save..."), [this] { fileSave(); },
        QKeySequence(QStringLiteral("Ctrl+S")));
    addItem(file, "mnuFileExport", QStringLiteral("&Export..."), [this] { openChild(QStringLiteral("frmExportWiz")); });
    addBar(file, "mnuFileBar2");
    addItem(file, "mnuFilePageSetup", QStringLiteral("Page Set&up..."), [this] { pageSetup(); });
    // forward hands the command to the active child; a child keeping the default answers false and
    // nothing happens.
    addItem(file, "mnuFilePrintPreview", QStringLiteral("Print Pre&view"),
            [this] { forward([](ChildCommands& c) { return c.fPrintPreview(); }); });
    addItem(file, "mnuFilePrint", QStringLiteral("&Print..."),
            [this] { forward([](ChildCommands& c) { return c.fPrint(); }); });
    addBar(file, "mnuFileBar4");
    // Five recent-ZIP slots with empty captions, hidden until filled; each lambda captures i so
    // the slot reports its own index.
    for (int i = 0; i < 5; ++i) {
        const QByteArray name = "mnuFileMRU" + QByteArray::number(i);
        QAction* a = addItem(file, name.constData(), QString(), [this, i] { recentZipChosen(i); });
        a->setVisible(false);
        m_mru[static_cast<std::size_t>(i)] = a;
    }
    // The bar under the slots is kept and starts hidden, so an empty recent list leaves no stray
    // separator.
    m_mruBar = addBar(file, "mnuFileBar5");
    m_mruBar->setVisible(false);
    // Exit goes through close(), the same path as closing the window itself.
    addItem(file, "mnuFileExit", QStringLiteral("E&xit"), [this] { close(); });
}

void frmMain::buildEditViewMenus()
{
    QMenu* edit = addSubmenu(nullptr, "mnuEdit", QStringLiteral("&Edit"));
    // Cut, copy and paste are forwarded to the active child like Print.
    addItem(
        edit, "mnuEditCut", QStringLiteral("Cu&t"), [this] { forward([](ChildCommands& c) { return c.fCut(); }); },
        QKeySequence(QStringLiteral("Ctrl+X")));
    addItem(
        edit, "mnuEditCopy", QStringLiteral("&Copy"), [this] { forward([](ChildCommands& c) { return c.fCopy(); }); },
        QKeySequence(QStringLiteral("Ctrl+C")));
    addItem(
        edit, "mnuEditPaste", QStringLiteral("&Paste"),
        [this] { forward([](ChildCommands& c) { return c.fPaste(); }); }, QKeySequence(QStringLiteral("Ctrl+V")));
    addBar(edit, "mnuEditBar0");
    // Find is handled by the main window itself, not forwarded.
    addItem(
        edit, "mnuEditFind", QStringLiteral("&Find Zip Code"), [this] { FindZipCode(); },
        QKeySequence(QStringLiteral("Ctrl+F")));

    QMenu* view = addSubmenu(nullptr, "mnuView", QStringLiteral("&View"));
    // Built with no command: the toggled signal is connected below instead of triggered.
    QAction* toolbar = addItem(view, "mnuViewToolBar", QStringLiteral("&Toolbar"));
    toolbar->setCheckable(true);
    // Checked before the connect, so no toggled signal fires while the menu is built.
    toolbar->setChecked(true);
    connect(toolbar, &QAction::toggled, this, [this](bool on) { m_toolBar->setVisible(on); });
    QAction* captions = addItem(view, "mnuViewToolBarCaptions", QStringLiteral("&Captions"));
    captions->setCheckable(true);
    // Captions starts unchecked; each toggle passes the new state to setToolbarCaptions.
    connect(captions, &QAction::toggled, this, &frmMain::setToolbarCaptions);
    QAction* status = addItem(view, "mnuViewStatusBar", QStringLiteral("Status &Bar"));
    status->setCheckable(true);
    status->setChecked(true);
    connect(status, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
    QAction* zipBar = addItem(view, "mnuViewZipBar", QStringLiteral("&Zip Bar"));
    zipBar->setCheckable(true);
    zipBar->setChecked(true);
    connect(zipBar, &QAction::toggled, this, [this](bool on) { m_zipBar->setVisible(on); });
    addBar(view, "mnuViewBar0");
    QMenu* reports = addSubmenu(view, "mnuViewReports", QStringLiteral("&Reports"));
    // Six report slots, hidden until buildReportsMenu fills them from the Reports folder.
    for (int i = 0; i < 6; ++i) {
        const QByteArray name = "mnuViewRpt" + QByteArray::number(i);
        QAction* a = addItem(reports, name.constData(), QString(), [this, i] { reportChosen(i); });
        a->setVisible(false);
        m_rpt[static_cast<std::size_t>(i)] = a;
    }
    m_rptSep = addBar(reports, "mnuViewRptSep");
    m_rptSep->setVisible(false);
    // More Reports stays visible whatever the folder holds.
    addItem(
        reports, "mnuViewMoreRpt", QStringLiteral("M&ore Reports..."), [this] { moreReports(); },
        QKeySequence(QStringLiteral("Ctrl+R")));
}

void frmMain::buildDataToolsMenus()
{
    QMenu* dataMenu = addSubmenu(nullptr, "mnuData", QStringLiteral("&Data"));
    // The string passed is the table name openTable receives, spaces included.
    addItem(dataMenu, "mnuDataZipPro", QStringLiteral("ZipCode Register"),
            [this] { openTable(QStringLiteral("ZipPro")); });
    QMenu* demo = addSubmenu(dataMenu, "mnuDataDemoDB", QStringLiteral("Demographic Database"));
    addItem(demo, "mnuDataDemoRacial", QStringLiteral("Racial Demographic Database"),
            [this] { openTable(QStringLiteral("ZipDemographic")); });
    addItem(demo, "mnuDataDemoHousehold", QStringLiteral("Household Demographics"),
            [this] { openTable(QStringLiteral("ZipHousehold")); });
    addItem(demo, "mnuDataDemoHIncome", QStringLiteral("Household Income"),
            [this] { openTable(QStringLiteral("Household Income")); });
    addItem(demo, "mnuDataDemoHousing", QStringLiteral("Housing"),
            [this] { openTable(QStringLiteral("Household and Housing")); });
    addItem(demo, "mnuDataDemoPopAge", QStringLiteral("Population and Age"),
            [this] { openTable(QStringLiteral("Population and Age")); });
    // Geography goes through its own routine rather than openTable.
    addItem(dataMenu, "mnuDataShapeDB", QStringLiteral("Geography Database"), [this] { openGeographyTable(); });

    QMenu* tools = addSubmenu(nullptr, "mnuTools", QStringLiteral("&Tools"));
    addItem(tools, "mnuViewTiger", QStringLiteral("&TIGER Maps"),
            [this] { openChild(QStringLiteral("frmTigerMapper")); });
    addItem(tools, "mnuViewMap", QStringLiteral("&MapPoint Maps"), [this] { mapPointMaps(); });
    addItem(tools, "mnuToolDistance", QStringLiteral("&Distance Calculator"),
            [this] { openChild(QStringLiteral("dlgDistance")); });
    addBar(tools, "mnuToolsSep1");
    addItem(tools, "mnuToolsWebBrowser", QStringLiteral("&Web Browser"),
            [this] { openWebPage(QStringLiteral("HomePage"), QStringLiteral("home.html")); });
    QMenu* utilities = addSubmenu(tools, "mnuToolsUtilities", QStringLiteral("&Utilities"));
    addItem(utilities, "mnuToolsCompact", QStringLiteral("Compact Database"), [this] { compactDatabase(); });
    // Import is created through the registry and run modally; ImportZcta below is run by name with
    // no arguments.
    addItem(utilities, "mnuToolsImport", QStringLiteral("Import Database"),
            [this] { runModal(m_ctx.windows.create(m_ctx, QStringLiteral("frmImport"))); });
    addItem(utilities, "mnuToolsImportZcta", QStringLiteral("Import ZIP Area &Boundaries..."),
            [this] { m_ctx.windows.run(m_ctx, QStringLiteral("ImportZcta")); });
    addItem(tools, "mnuToolsOptions", QStringLiteral("&Options..."), [this] { showOptions(); });
}

void frmMain::buildWindowHelpMenus()
{
    // Kept in a member, since fillWindowList appends the open-window list to this menu.
    m_mnuWindow = addSubmenu(nullptr, "mnuWindow", QStringLiteral("&Window"));
    addItem(m_mnuWindow, "mnuWindowCascade", QStringLiteral("&Cascade"), [this] { m_mdi->cascadeSubWindows(); });
    addItem(m_mnuWindow, "mnuWindowTileHorizontal", QStringLiteral("Tile &Horizontal"), [this] { tileChildren(true); });
    addItem(m_mnuWindow, "mnuWindowTileVertical", QStringLiteral("Tile &Vertical"), [this] { tileChildren(false); });
    addItem(m_mnuWindow, "mnuWindowArrangeIcons", QStringLiteral("&Arrange Icons"), [this] {
        // Minimised children in a row along the bottom of the client area.
        int x = 0;
        for (QMdiSubWindow* s : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
            if (!s->isMinimized())
                continue;
            // Only minimised children advance x; two 160-wide, 30-high icons in a 400-high
            // viewport land at (0, 370) and (160, 370).
            s->move(x, m_mdi->viewport()->height() - s->height());
            x += s->width();
        }
    });
    addBar(m_mnuWindow, "mnuWindowBar0");
    addItem(m_mnuWindow, "mnuWindowClose", QStringLiteral("Close all &Windows"), [this] { closeAllWindows(); });
    // The window list is rebuilt each time the menu is about to show, so it lists the children
    // open at that moment.
    connect(m_mnuWindow, &QMenu::aboutToShow, this, &frmMain::fillWindowList);

    QMenu* help = addSubmenu(nullptr, "mnuHelp", QStringLiteral("&Help"));
    // An empty topic opens the contents; "index" is passed for the search entry.
    addItem(help, "mnuHelpContents", QStringLiteral("&Contents"), [this] { helpContents(QString()); });
    addItem(help, "mnuHelpSearchForHelpOn", QStringLiteral("&Search For Help On..."),
            [this] { helpContents(QStringLiteral("index")); });
    addItem(help, "mnuHelpTechSupport", QStringLiteral("Request &Technical Support"),
            [this] { openWebPage(QStringLiteral("TechSupportPage"), QStringLiteral("techsupport.html")); });
    addItem(help, "mnuHelpSupport", QStringLiteral("Support on the &Web"),
            [this] { openWebPage(QStringLiteral("SupportPage"), QStringLiteral("support.html")); });
    addItem(help, "mnuHelpBug", QStringLiteral("Report a &Bug"),
            [this] { openWebPage(QStringLiteral("BugReportPage"), QStringLiteral("bugreport.html")); });
    addItem(help, "mnuHelpGeoCode", QStringLiteral("GeoCode on the Web"),
            [this] { openWebPage(QStringLiteral("GeoCodePage"), QStringLiteral("geocode.html")); });
    addBar(help, "mnuHelpBar0");
    addItem(help, "mnuHelpAbout", QStringLiteral("&About "), [this] { showAbout(); });
}

void frmMain::tileChildren(bool stacked)
{
    // Stacked: one above the other, each as wide as the client area; otherwise side by side.
    QList<QMdiSubWindow*> shown;
    // Only visible, non-minimised children share the area; minimised ones stay where they are.
    for (QMdiSubWindow* s : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (s->isVisible() && !s->isMinimized())
            shown << s;
    if (shown.isEmpty())
        return;
    const QRect area = m_mdi->viewport()->rect();
    const int n = static_cast<int>(shown.size());
    for (int i = 0; i < n; ++i) {
        // showNormal first, so a maximised child can take the geometry set next.
        shown[i]->showNormal();
        // A window never gets smaller than it can be read; where the shares are smaller than
        // that, the windows overlap, each still inside the workspace.
        const QSize least = shown[i]->minimumSize();
        if (stacked) {
            // Area 600 high, three windows, minimum height 250: h = max(200, 250) = 250.
            const int h = std::max(area.height() / n, least.height());
            // With those numbers the tops are min(0, 350) = 0, min(200, 350) = 200 and min(400,
            // 350) = 350, so the last window ends at the bottom edge; std::max(0, ...) starts a
            // window taller than the area at the top.
            shown[i]->setGeometry(0, std::max(0, std::min(i * area.height() / n, area.height() - h)), area.width(), h);
        } else {
            const int w = std::max(area.width() / n, least.width());
            // The same clamping across the width, with tops fixed at 0.
            shown[i]->setGeometry(std::max(0, std::min(i * area.width() / n, area.width() - w)), 0, w, area.height());
        }
    }
}

void frmMain::fillWindowList()
{
    // The actions from the last showing, separator included, are deleted first; deleting a QAction
    // removes it from the menu.
    for (QAction* a : std::as_const(m_windowList))
        delete a;
    m_windowList.clear();
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    // With no children, no separator is added either.
    if (subs.isEmpty())
        return;
    m_windowList << m_mnuWindow->addSeparator();
    QMdiSubWindow* active = m_mdi->currentSubWindow();
    int n = 0;
    for (QMdiSubWindow* sub : subs) {
        ++n;
        QString title = sub->windowTitle();
        // Ampersands are doubled so a title shows as typed instead of forming a mnemonic.
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // Numbered from 1 in creation order; "&1" gives each entry a digit mnemonic, and the
        // active child's entry is checked.
        QAction* a = m_mnuWindow->addAction(QStringLiteral("&%1 %2").arg(n).arg(title));
        a->setObjectName(QStringLiteral("mnuWindowList%1").arg(n));
        a->setCheckable(true);
        a->setChecked(sub == active);
        // Guarded pointer: picking the entry of a window closed meanwhile does nothing.
        QPointer<QMdiSubWindow> target = sub;
        connect(a, &QAction::triggered, this, [this, target] {
            if (target)
                m_mdi->setActiveSubWindow(target);
        });
        m_windowList << a;
    }
}

void frmMain::buildPopups()
{
    // They exist only as popups; no menu bar entry shows them.
    m_mnuPop = new QMenu(QStringLiteral("Pop"), this);
    m_mnuPop->setObjectName(QStringLiteral("mnuPop"));
    // Items only record a choice code: 1 to 3 for the ZIP actions, 4 and 5 for the sorts, the same
    // sort codes in both menus.
    addItem(m_mnuPop, "mnuPopSortAsc", QStringLiteral("Sort Ascending"), [this] { ZipPopupChoice = 4; });
    addItem(m_mnuPop, "mnuPopSortDesc", QStringLiteral("Sort Descending"), [this] { ZipPopupChoice = 5; });
    addItem(m_mnuPop, "mnuPopDefaultAction", QStringLiteral("&Default Action"), [this] { ZipPopupChoice = 1; });
    addItem(m_mnuPop, "mnuPopTigerMap", QStringLiteral("&Tiger Map"), [this] { ZipPopupChoice = 2; });
    addItem(m_mnuPop, "mnuPopMapPointMap", QStringLiteral("&MapPoint Map"), [this] { ZipPopupChoice = 3; });
    // The second popup holds only the sort items and writes SortPopupChoice instead.
    m_mnuPop1 = new QMenu(QStringLiteral("Pop1"), this);
    m_mnuPop1->setObjectName(QStringLiteral("mnuPop1"));
    addItem(m_mnuPop1, "mnuPop1SortAsc", QStringLiteral("Sort Ascending"), [this] { SortPopupChoice = 4; });
    addItem(m_mnuPop1, "mnuPop1SortDesc", QStringLiteral("Sort Descending"), [this] { SortPopupChoice = 5; });
}

void frmMain::buildReportsMenu()
{
    // Every slot is hidden and its file cleared before refilling, so reports removed from the
    // folder drop out.
    for (QAction* a : m_rpt)
        a->setVisible(false);
    m_rptSep->setVisible(false);
    m_rptFiles.fill(QString());
    // Name order, as the original platform's directory listing gave it, so the six are predictable.
    const QStringList files =
        QDir(m_ctx.appFolder + QStringLiteral("Reports"))
            .entryList({QStringLiteral("*.rpt")}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    // The separator shows only when at least one report file exists.
    if (!files.isEmpty())
        m_rptSep->setVisible(true);
    // At most six files get a slot; any further ones are not listed here.
    for (int i = 0; i < files.size() && i < 6; ++i) {
        const QString& file = files[i];
        const auto slot = static_cast<std::size_t>(i);
        // The caption is the name up to its first dot: "Sales.rpt" gives "Sales", "Q1.sales.rpt"
        // gives "Q1".
        m_rpt[slot]->setText(file.left(file.indexOf(QLatin1Char('.'))));
        m_rpt[slot]->setVisible(true);
        // The full file name is kept per slot, so slot i maps back to its file.
        m_rptFiles[slot] = file;
    }
}

} // namespace vz::gui
