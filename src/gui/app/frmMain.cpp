/*
 * Implements the main window: a QMdiArea under a ZIP search bar, with the toolbar, menus, popups
 * and status bar built around it. Children are created by name through the context's
 * WindowRegistry and shown as MDI sub-windows, or run modally. Menu and toolbar commands are
 * passed to the active child through its ChildCommands interface. Commands whose windows or
 * handlers are not registered are disabled once, at the end of construction, from kCommandNeeds.
 * Closing first closes every sub-window and refuses to close while any remain; only then does it
 * save state and close the ZIP database.
 */
#include "gui/app/frmMain.h"

#include "gui/app/AppContext.h"
#include "gui/app/AppRoutines.h"
#include "gui/app/ChildCommands.h"
#include "gui/app/FileDialogService.h"
#include "gui/app/MessageService.h"
#include "gui/app/SettingsHealth.h"
#include "gui/app/WindowPosition.h"
#include "gui/app/WindowRegistry.h"
#include "gui/app/frmAbout.h"
#include "gui/app/frmOptions.h"
#include "core/app/vellRegMgr.h"
#include "core/common/Formats.h"
#include "core/data/ZipLookup.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSlider>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace vz::gui {
namespace {

// The ZIP combo keeps at most this many searches; adding a new one to a full list drops the last
// entry.
constexpr int kHistoryLimit = 50;

// Relative to the application folder.
const QString kHelpFile = QStringLiteral("help/vellZip Manager.html");

/// What each command opens or runs: it is offered when any of these is built into the program.
/// "cmd:" names a shared command, anything else a window. The MapPoint commands are left out on
/// purpose: without the map component they answer with the licence message.
struct CommandNeed
{
    // The objectName of the QAction to enable or disable.
    const char* action;
    // Registry names, either window names or "cmd:" plus a command name; any one of them being
    // registered enables the action.
    std::initializer_list<const char*> needs;
};
const CommandNeed kCommandNeeds[] = {
    {"mnuFileNew", {"frmDocument"}},
    {"tbButtonNew", {"frmDocument"}},
    {"mnuFileOpen", {"frmExportWiz", "frmDocument"}},
    {"tbButtonOpen", {"frmExportWiz", "frmDocument"}},
    {"mnuFileExport", {"frmExportWiz"}},
    {"mnuFilePageSetup", {"frmPageSetup"}},
    {"mnuViewTiger", {"frmTigerMapper"}},
    {"tbButtonTiger", {"frmTigerMapper"}},
    {"mnuToolsWebBrowser", {"frmBrowser"}},
    {"mnuToolsCompact", {"cmd:CompactDatabase"}},
    {"mnuToolsImport", {"frmImport"}},
    {"mnuToolsImportZcta", {"cmd:ImportZcta"}},
    {"tbButtonHelp", {"frmBrowser"}},
    {"mnuHelpContents", {"frmBrowser"}},
    {"mnuHelpSearchForHelpOn", {"frmBrowser"}},
    {"mnuHelpTechSupport", {"frmBrowser"}},
    {"mnuHelpSupport", {"frmBrowser"}},
    {"mnuHelpBug", {"frmBrowser"}},
    {"mnuHelpGeoCode", {"frmBrowser"}},
};

} // namespace

frmMain::frmMain(AppContext& context, QWidget* parent) : QMainWindow(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("vellZip Manager"));
    // The toolbar and bars are switched from the View menu only.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Until a position is stored, take most of the screen: children need room side by side.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        // Nine tenths of the free screen area, centred on it. For example, 1920x1040 available
        // gives 1728x936; a stored position restored later replaces this.
        const QSize size(free.width() * 9 / 10, free.height() * 9 / 10);
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, free));
    } else {
        // No primary screen: a plain default size is used.
        resize(1000, 700);
    }

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_mdi = new QMdiArea(client);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    buildToolBar();
    // buildZipBar creates m_zipBar, so it must run before the bar is added to the column above the
    // MDI area.
    buildZipBar();
    column->addWidget(m_zipBar);
    column->addWidget(m_mdi, 1);
    setCentralWidget(client);

    buildMenus();
    buildPopups();
    buildStatusBar();

    // Connected before the first refresh so the recent-ZIP entries track every later change of the
    // list.
    connect(&m_ctx.recent, &app::RecentZips::changed, this, &frmMain::refreshRecentZips);
    refreshRecentZips();

    // A non-empty SupportAddress setting replaces the message service's support address.
    const QString support = app::vellRegMgr(m_ctx.store).GetText(QStringLiteral("SupportAddress"));
    if (!support.isEmpty())
        m_ctx.messages.setSupportAddress(support);

    // Loading, in order: the popups stay out of the menu bar (they are never added to it), the
    // position, the current ZIP, the reports submenu, the slider at half its maximum.
    RestoreWindowPosition(m_ctx, this);
    showCurrentZip(m_ctx.state.CurrentZip);
    buildReportsMenu();
    // The slider starts at half its maximum, for example 50 of 100, and the text box shows that
    // value.
    m_slZoom->setValue(m_slZoom->maximum() / 2);
    m_txtZoom->setText(QString::number(m_slZoom->value()));
    // Runs last, after buildMenus has created the actions it looks up.
    refreshCommandAvailability();
}

frmMain::~frmMain() = default;

void frmMain::refreshCommandAvailability()
{
    // Actions are found by objectName among the window's descendants; an entry whose action does
    // not exist is skipped.
    for (const CommandNeed& need : kCommandNeeds) {
        auto* action = findChild<QAction*>(QString::fromLatin1(need.action));
        if (!action)
            continue;
        bool offered = false;
        for (const char* name : need.needs) {
            const QString n = QString::fromLatin1(name);
            // The "cmd:" prefix is stripped with mid(4), so "cmd:ImportZcta" checks
            // hasCommand("ImportZcta"); other names check hasWindow. The OR keeps the first hit.
            offered = offered || (n.startsWith(QStringLiteral("cmd:")) ? m_ctx.windows.hasCommand(n.mid(4))
                                                                       : m_ctx.windows.hasWindow(n));
        }
        action->setEnabled(offered);
    }
}

data::DatabasePtr frmMain::ZipDB() const
{
    return m_ctx.connections.ZipDB;
}

data::DatabasePtr frmMain::ShapeDB() const
{
    return m_ctx.connections.ShapeDB;
}

void frmMain::setResultsText(const QString& text)
{
    m_panelResults->setText(text);
}

QString frmMain::resultsText() const
{
    return m_panelResults->text();
}

void frmMain::showCurrentZip(const QString& zip)
{
    m_txtCurZip->setText(zip);
}

void frmMain::refreshRecentZips()
{
    const app::RecentZips& list = m_ctx.recent;
    // Each of the kCount recent entries takes its caption and visibility from the list; the
    // separator is shown only when the list says so.
    for (int i = 0; i < app::RecentZips::kCount; ++i) {
        m_mru[static_cast<std::size_t>(i)]->setText(list.entry(i).caption);
        m_mru[static_cast<std::size_t>(i)]->setVisible(list.entry(i).visible);
    }
    m_mruBar->setVisible(list.separatorVisible());
}

void frmMain::recentZipChosen(int index)
{
    // The entry's caption is used as the ZIP code, then the default ZIP action runs on it.
    SetCurrentZip(m_ctx, m_mru[static_cast<std::size_t>(index)]->text());
    RunDefaultZipAction(m_ctx);
}

// Child windows ------------------------------------------------------------------------------

QWidget* frmMain::showChild(QWidget* child)
{
    QMdiSubWindow* sub = m_mdi->addSubWindow(child);
    // Both the wrapper and the child are deleted when closed, so a closed child cannot be reopened
    // from a stored pointer.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    child->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(child->windowTitle());
    sub->setWindowIcon(child->windowIcon());
    // The title follows later changes of the child's title; the icon is copied only once.
    connect(child, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
    child->show();
    sub->show();
    m_mdi->setActiveSubWindow(sub);
    return child;
}

QWidget* frmMain::openChild(const QString& name, const QVariantMap& args)
{
    QWidget* w = m_ctx.windows.create(m_ctx, name, args);
    // Returns nullptr, and shows nothing, when the name is not registered or its factory returns
    // nullptr.
    return w ? showChild(w) : nullptr;
}

QWidget* frmMain::findChildWindow(const QString& name) const
{
    // Returns the first child with that objectName in creation order.
    for (QWidget* w : childWindows()) {
        if (w->objectName() == name)
            return w;
    }
    return nullptr;
}

QWidget* frmMain::activeChild() const
{
    // The current child stays the active one while another application has the focus.
    QMdiSubWindow* sub = m_mdi->currentSubWindow();
    // A hidden current sub-window counts as no active child.
    return sub && sub->isVisible() ? sub->widget() : nullptr;
}

QList<QWidget*> frmMain::childWindows() const
{
    QList<QWidget*> out;
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (sub->widget())
            out << sub->widget();
    }
    return out;
}

void frmMain::CloseAllChildren()
{
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    // Closes newest first. The QPointer skips sub-windows already deleted by an earlier close, and
    // processEvents lets each close and deletion finish before the next.
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        QPointer<QMdiSubWindow> sub = *it;
        if (sub) {
            sub->close();
            QCoreApplication::processEvents();
        }
    }
    // Top-level windows owned by the main window (modeless tools) are children too.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Visible, non-modal top-level windows parented to the main window are closed as well.
        if (w != this && w->parentWidget() == this && w->isVisible() && !w->isModal())
            w->close();
    }
}

void frmMain::closeAllWindows()
{
    // Every loaded window but the main window, in load order, hidden ones included.
    for (QMdiSubWindow* s : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        // Unlike CloseAllChildren, this goes in creation order and does not process events between
        // closes.
        QPointer<QMdiSubWindow> sub = s;
        if (sub)
            sub->close();
    }
    // The QPointer copy turns a window deleted by an earlier close in this loop into null, which
    // is skipped.
    for (const QPointer<QWidget> w : QApplication::topLevelWidgets()) {
        // Only the program's own windows: Qt's helpers (menus, tool tips, engine views) stay.
        if (!w || w == this || qobject_cast<QMenu*>(w) || !QByteArray(w->metaObject()->className()).startsWith("vz::"))
            continue;
        w->close();
    }
}

void frmMain::closeActiveChild()
{
    // The current sub-window is closed even when hidden.
    if (QMdiSubWindow* sub = m_mdi->currentSubWindow())
        sub->close();
}

void frmMain::runModal(QWidget* window)
{
    if (!window)
        return;
    QPointer<QWidget> guard = window;
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        // setParent replaces the window flags, so the dialog's own flags are passed back with
        // Qt::Dialog added.
        dialog->setParent(this, dialog->windowFlags() | Qt::Dialog);
        dialog->exec();
        // exec blocks until the dialog finishes; the guard avoids deleting a dialog that deleted
        // itself meanwhile.
        if (guard)
            guard->deleteLater();
        return;
    }
    // A plain widget becomes an application-modal dialog that deletes itself on close; the local
    // event loop blocks this call until it is destroyed.
    window->setParent(this, Qt::Dialog);
    window->setWindowModality(Qt::ApplicationModal);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QEventLoop loop;
    connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    loop.exec();
}

// Command routing ----------------------------------------------------------------------------

void frmMain::forward(const std::function<bool(ChildCommands&)>& operation)
{
    // Nothing happens when there is no active child or it does not implement ChildCommands.
    auto* child = dynamic_cast<ChildCommands*>(activeChild());
    if (!child)
        return;
    // Whatever the child does with the command, a failure has no effect here: the child shows
    // its own messages.
    (void)operation(*child);
}

void frmMain::newPicture()
{
    openChild(QStringLiteral("frmDocument"));
}

void frmMain::pageSetup()
{
    // Page setup is created directly and run modally, not as an MDI child; afterwards the active
    // child is told that setup is complete.
    QWidget* setup = m_ctx.windows.create(m_ctx, QStringLiteral("frmPageSetup"));
    if (!setup)
        return;
    runModal(setup);
    forward([](ChildCommands& c) { return c.fSetupComplete(); });
}

void frmMain::fileOpen()
{
    FileDialogService& dlg = m_ctx.files;
    // The file dialog service is shared, so its name, title, extension and filter are all reset
    // before each use.
    dlg.FileName.clear();
    dlg.DialogTitle = QStringLiteral("vellZip Manager - Open");
    dlg.DefaultExt = QStringLiteral(".exp");
    dlg.Filter = QStringLiteral("Export Options (*.exp)|*.exp|Saved Maps (*.bmp;*.jpg)|*.bmp;*.jpg");
    if (!dlg.ShowOpen(this))
        return;
    QString name = dlg.FileName;
    if (name.isEmpty())
        return;
    // A name of four characters or fewer gets ".exp" appended, so "abc" becomes "abc.exp".
    if (name.size() <= 4)
        name += QStringLiteral(".exp");
    const QString ending = name.right(4);
    // The last four characters are compared in upper case, so "Map.Jpg" opens as a picture. The
    // message shows the ending as typed, for example ".jpeg" shows "jpeg".
    const QString upper = ending.toUpper();
    if (upper == QStringLiteral(".EXP")) {
        if (QWidget* wizard = openChild(QStringLiteral("frmExportWiz")))
            QMetaObject::invokeMethod(wizard, "OpenFile", Q_ARG(QString, name));
    } else if (upper == QStringLiteral(".BMP") || upper == QStringLiteral(".JPG")) {
        // The new viewer is the active child; a viewer that could not be made takes nothing.
        if (auto* viewer = dynamic_cast<ChildCommands*>(openChild(QStringLiteral("frmDocument"))))
            (void)viewer->LoadPic(name);
    } else {
        m_ctx.messages.showMessage(QStringLiteral("Unrecognized file type - ") + ending, 2);
    }
}

void frmMain::fileSave()
{
    auto* child = dynamic_cast<ChildCommands*>(activeChild());
    if (!child)
        return;
    QString filter;
    // A child that gives no filter cannot be saved. The filter "*" means the child saves itself
    // with an empty name and no dialog; an empty filter offers all files.
    if (!child->fGetFilter(filter))
        return;
    if (filter == QStringLiteral("*")) {
        (void)child->fSave(QString());
        return;
    }
    if (filter.isEmpty())
        filter = QStringLiteral("All Files (*.*)|*.*");
    FileDialogService& dlg = m_ctx.files;
    dlg.FileName.clear();
    dlg.DialogTitle = QStringLiteral("vellZip Manager - Save As");
    dlg.DefaultExt = QStringLiteral(".jpg");
    dlg.Filter = filter;
    // The save dialog asks before an existing file is overwritten.
    if (!dlg.ShowSave(this) || dlg.FileName.isEmpty())
        return;
    (void)child->fSave(dlg.FileName);
}

void frmMain::zoomChanged(int value)
{
    m_txtZoom->setText(QString::number(value));
    // The slider's integer value is passed to the child as a distance in miles.
    double miles = value;
    forward([&miles](ChildCommands& c) { return c.Zoom(miles); });
}

void frmMain::stepZoom(int delta)
{
    if (!activeChild())
        return;
    // The new value is clamped to the slider's range; for example, with a maximum of 100, 98 plus
    // 5 gives 100.
    m_slZoom->setValue(qBound(m_slZoom->minimum(), m_slZoom->value() + delta, m_slZoom->maximum()));
}

// ZIP bar search -----------------------------------------------------------------------------

void frmMain::fileInHistory(const QString& text)
{
    // Signals are blocked so reordering the items does not fire the combo's change handlers.
    const QSignalBlocker block(m_zipCombo);
    const int found = m_zipCombo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // An existing identical entry moves to the top instead of being duplicated; a new entry in a
    // full list drops the last one, so the count stays at kHistoryLimit.
    if (found >= 0)
        m_zipCombo->removeItem(found);
    else if (m_zipCombo->count() >= kHistoryLimit)
        m_zipCombo->removeItem(m_zipCombo->count() - 1);
    m_zipCombo->insertItem(0, text);
    m_zipCombo->setCurrentIndex(0);
    m_zipCombo->setEditText(text);
}

void frmMain::FindZipCode()
{
    const QString text = m_zipCombo->currentText();
    // Blank text is not filed in the history but is still validated below.
    if (!fmt::trimBlanks(text).isEmpty())
        fileInHistory(text);
    // A valid code becomes the current ZIP and gets its details report; anything else becomes the
    // find text for the ZIP finder, which is refreshed if open or opened otherwise.
    if (data::ValidateZipCode(m_ctx.connections.ZipDB.get(), text, m_ctx.messages)) {
        m_ctx.state.CurrentZip = text;
        m_ctx.windows.run(m_ctx, QStringLiteral("GenerateReport"),
                          {{QStringLiteral("zip"), text}, {QStringLiteral("template"), QStringLiteral("details.htm")}});
        return;
    }
    m_ctx.state.FindText = text;
    if (QWidget* finder = findChildWindow(QStringLiteral("frmZipFind"))) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(finder->parentWidget()))
            m_mdi->setActiveSubWindow(sub);
        // ForceUpdate is called by name so the open finder rereads the new find text.
        QMetaObject::invokeMethod(finder, "ForceUpdate");
        return;
    }
    openChild(QStringLiteral("frmZipFind"));
}

void frmMain::showZipFinder()
{
    QWidget* finder = findChildWindow(QStringLiteral("frmZipFind"));
    if (finder) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(finder->parentWidget()))
            m_mdi->setActiveSubWindow(sub);
    } else {
        finder = openChild(QStringLiteral("frmZipFind"));
    }
    // Gets the focus whether it was already open or just created; if it could not be created,
    // nothing happens.
    if (finder)
        finder->setFocus();
}

// Reports, data, tools -----------------------------------------------------------------------

void frmMain::reportChosen(int index)
{
    // The entry shows the name up to its first dot; the file it was listed for is what opens.
    const QString file = m_rptFiles[static_cast<std::size_t>(index)];
    // An empty file entry opens nothing.
    if (file.isEmpty())
        return;
    openChild(QStringLiteral("frmRptViewer"),
              {{QStringLiteral("ReportFile"), m_ctx.appFolder + QStringLiteral("Reports/") + file}});
}

void frmMain::moreReports()
{
    // Only one report list is kept: an open one is activated instead of opening another.
    if (QWidget* list = findChildWindow(QStringLiteral("frmReportList"))) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(list->parentWidget()))
            m_mdi->setActiveSubWindow(sub);
        return;
    }
    openChild(QStringLiteral("frmReportList"));
}

void frmMain::openTable(const QString& table)
{
    // Opens the named table of the work database with no where clause.
    openChild(QStringLiteral("frmDatabase"), {{QStringLiteral("frmDbTableName"), table},
                                              {QStringLiteral("frmWhereClause"), QString()},
                                              {QStringLiteral("frmDbName"), m_ctx.state.ZipWorkPath}});
}

void frmMain::openGeographyTable()
{
    const QString zip = m_ctx.state.CurrentZip;
    // Without a current ZIP, a message is shown and no table opens.
    if (zip.isEmpty()) {
        m_ctx.messages.showMessage(QStringLiteral("Please select a Zip Code before viewing this table"), 1);
        return;
    }
    openChild(QStringLiteral("frmDatabase"),
              {{QStringLiteral("frmDbTableName"), QStringLiteral("ShapeQry")},
               {QStringLiteral("frmWhereClause"), QStringLiteral(" where ZipCode = ") + data::SqlQuote(zip)},
               {QStringLiteral("frmDbName"), m_ctx.state.ZipShapePath}});
}

void frmMain::mapPointMaps()
{
    // When the map is not available, the licence message is shown instead.
    if (m_ctx.state.MapPointAvailable) {
        openChild(QStringLiteral("DlgMap"));
        return;
    }
    m_ctx.messages.showMessage(QStringLiteral("You must first acquire a valid MapPoint license\r\n"
                                              "from Microsoft or your software vendor\r\n"
                                              "before using this feature"),
                               1);
}

void frmMain::compactDatabase()
{
    const QString text = QStringLiteral("Please make sure you have a backup of your database located\r\n at ") +
                         m_ctx.state.ZipWorkPath +
                         QStringLiteral(".  This may take several minutes on slower machines.\r\nClick OK when ready.");
    // Compacting runs only when the user answers OK.
    if (m_ctx.messages.showMessage(text, 1, msgstyle::OkCancel) == msganswer::Ok)
        m_ctx.windows.run(m_ctx, QStringLiteral("CompactDatabase"));
}

void frmMain::showOptions()
{
    // Both dialogs are local and modal, so they are destroyed when exec returns.
    frmOptions options(m_ctx, this);
    options.exec();
}

void frmMain::showAbout()
{
    frmAbout about(m_ctx, this);
    about.exec();
}

// Web pages and help -------------------------------------------------------------------------

void frmMain::openWebPage(const QString& valueName, const QString& defaultPage)
{
    // The maker's pages are settings; by default they are the help pages shipped with the program.
    QString address = app::vellRegMgr(m_ctx.store).GetText(valueName);
    // A blank setting falls back to the shipped help page of that name, as a file URL.
    if (fmt::trimBlanks(address).isEmpty())
        address = QUrl::fromLocalFile(m_ctx.appFolder + QStringLiteral("help/") + defaultPage).toString();
    openChild(QStringLiteral("frmBrowser"), {{QStringLiteral("StartingAddress"), address}});
}

void frmMain::helpContents(const QString& anchor)
{
    const QString helpFile = m_ctx.appFolder + kHelpFile;
    if (!QFileInfo::exists(helpFile)) {
        m_ctx.messages.messageBox(
            QStringLiteral("Unable to display Help Contents. There is no Help associated with this project."),
            windowTitle(), msgstyle::Information);
        return;
    }
    QUrl url = QUrl::fromLocalFile(helpFile);
    // The anchor becomes the URL fragment; an empty anchor opens the top of the help.
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    openChild(QStringLiteral("frmBrowser"), {{QStringLiteral("StartingAddress"), url.toString()}});
}

void frmMain::contextHelp()
{
    // A window's help context is its "HelpContextID" property; a window without one opens the
    // help at its own section, the main window at the contents.
    const QWidget* child = activeChild();
    const QWidget* source = child ? child : this;
    // A missing property reads as 0. A positive ID opens the anchor "context" plus the ID, for
    // example "context12"; otherwise the child's objectName is the anchor, or none for the main
    // window.
    const int context = source->property("HelpContextID").toInt();
    if (context > 0)
        helpContents(QStringLiteral("context%1").arg(context));
    else
        helpContents(child ? child->objectName() : QString());
}

// Unloading ----------------------------------------------------------------------------------

void frmMain::closeEvent(QCloseEvent* event)
{
    // After a successful unload, later close requests are accepted at once.
    if (m_unloaded) {
        event->accept();
        return;
    }
    // Children save their own positions as they close.
    m_mdi->closeAllSubWindows();
    // If any sub-window is still listed, for example one that refused to close, the close is
    // ignored and the main window stays open.
    if (!m_mdi->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    // Shutdown state is saved only after all children are gone, then the ZIP database is closed if
    // there is one.
    saveAtShutdown(m_ctx, this);
    if (m_ctx.connections.ZipDB)
        m_ctx.connections.ZipDB->close();
    m_unloaded = true;
    event->accept();
}

} // namespace vz::gui
