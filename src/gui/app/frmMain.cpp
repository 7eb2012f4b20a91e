#include "frmMain.h"

#include "AppContext.h"
#include "AppRoutines.h"
#include "ChildCommands.h"
#include "WindowPosition.h"
#include "WindowRegistry.h"
#include "frmOptions.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>

namespace vz::gui {

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("vellZip Manager"));
    resize(1000, 700);
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);

    buildMenus();
    buildPopups();
    buildZipBar();
    buildStatusBar();

    connect(&ctx().recent, &app::RecentZips::changed, this, &frmMain::refreshRecentZips);

    RestoreWindowPosition(this);
    showCurrentZip(ctx().state.CurrentZip);
}

frmMain::~frmMain() = default;

data::DatabasePtr frmMain::ZipDB() const
{
    return ctx().connections.ZipDB;
}

data::DatabasePtr frmMain::ShapeDB() const
{
    return ctx().connections.ShapeDB;
}

void frmMain::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    file->addSeparator()->setObjectName(QStringLiteral("mnuFileBar4"));
    for (int i = 0; i < 5; ++i) {
        QAction* a = file->addAction(QString());
        a->setObjectName(QStringLiteral("mnuFileMRU%1").arg(i));
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, i] { recentZipChosen(i); });
        m_mru[static_cast<std::size_t>(i)] = a;
    }
    m_mruBar = file->addSeparator();
    m_mruBar->setObjectName(QStringLiteral("mnuFileBar5"));
    m_mruBar->setVisible(false);
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("mnuFileExit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("mnuTools"));
    QAction* options = tools->addAction(QStringLiteral("&Options..."));
    options->setObjectName(QStringLiteral("mnuToolsOptions"));
    connect(options, &QAction::triggered, this, &frmMain::showOptions);
}

void frmMain::buildPopups()
{
    // They exist only as popups; no menu bar entry shows them.
    m_mnuPop = new QMenu(QStringLiteral("Pop"), this);
    m_mnuPop->setObjectName(QStringLiteral("mnuPop"));
    const std::array<std::pair<const char*, QString>, 5> zipItems{{
        {"mnuPopSortAsc", QStringLiteral("Sort Ascending")},
        {"mnuPopSortDesc", QStringLiteral("Sort Descending")},
        {"mnuPopDefaultAction", QStringLiteral("&Default Action")},
        {"mnuPopTigerMap", QStringLiteral("&Tiger Map")},
        {"mnuPopMapPointMap", QStringLiteral("&MapPoint Map")},
    }};
    const std::array<int, 5> zipCodes{4, 5, 1, 2, 3};
    for (std::size_t i = 0; i < zipItems.size(); ++i) {
        QAction* a = m_mnuPop->addAction(zipItems[i].second);
        a->setObjectName(QString::fromLatin1(zipItems[i].first));
        connect(a, &QAction::triggered, this, [this, code = zipCodes[i]] { ZipPopupChoice = code; });
    }
    m_mnuPop1 = new QMenu(QStringLiteral("Pop1"), this);
    m_mnuPop1->setObjectName(QStringLiteral("mnuPop1"));
    QAction* asc = m_mnuPop1->addAction(QStringLiteral("Sort Ascending"));
    asc->setObjectName(QStringLiteral("mnuPop1SortAsc"));
    connect(asc, &QAction::triggered, this, [this] { SortPopupChoice = 4; });
    QAction* desc = m_mnuPop1->addAction(QStringLiteral("Sort Descending"));
    desc->setObjectName(QStringLiteral("mnuPop1SortDesc"));
    connect(desc, &QAction::triggered, this, [this] { SortPopupChoice = 5; });
}

void frmMain::buildZipBar()
{
    auto* bar = new QToolBar(QStringLiteral("Zip Bar"), this);
    bar->setObjectName(QStringLiteral("Toolbar1"));
    bar->setMovable(false);
    m_zipBar = new QWidget(bar);
    m_zipBar->setObjectName(QStringLiteral("Picture4"));
    auto* row = new QHBoxLayout(m_zipBar);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(new QLabel(QStringLiteral("Current Zip:"), m_zipBar));
    m_txtCurZip = new QLineEdit(m_zipBar);
    m_txtCurZip->setObjectName(QStringLiteral("txtCurZip"));
    m_txtCurZip->setMaximumWidth(90);
    row->addWidget(m_txtCurZip);
    row->addStretch();
    bar->addWidget(m_zipBar);
    addToolBar(Qt::TopToolBarArea, bar);
}

void frmMain::buildStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("sbStatusBar"));
    m_panelStatus = new QLabel(QStringLiteral("Status"), this);
    m_panelStatus->setObjectName(QStringLiteral("Status"));
    m_panelResults = new QLabel(this);
    m_panelResults->setObjectName(QStringLiteral("Results"));
    m_panelDate = new QLabel(this);
    m_panelDate->setObjectName(QStringLiteral("panelDate"));
    m_panelTime = new QLabel(this);
    m_panelTime->setObjectName(QStringLiteral("panelTime"));
    statusBar()->addWidget(m_panelStatus);
    statusBar()->addWidget(m_panelResults, 1);
    statusBar()->addPermanentWidget(m_panelDate);
    statusBar()->addPermanentWidget(m_panelTime);
    auto tick = [this] {
        m_panelDate->setText(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
        m_panelTime->setText(QLocale::system().toString(QTime::currentTime(), QLocale::ShortFormat));
    };
    tick();
    auto* clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, tick);
    clock->start(1000);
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
    const app::RecentZips& list = ctx().recent;
    for (int i = 0; i < app::RecentZips::kCount; ++i) {
        m_mru[static_cast<std::size_t>(i)]->setText(list.entry(i).caption);
        m_mru[static_cast<std::size_t>(i)]->setVisible(list.entry(i).visible);
    }
    m_mruBar->setVisible(list.separatorVisible());
}

void frmMain::recentZipChosen(int index)
{
    SetCurrentZip(m_mru[static_cast<std::size_t>(index)]->text());
    RunDefaultZipAction();
}

void frmMain::showOptions()
{
    frmOptions options(this);
    options.exec();
}

QWidget* frmMain::showChild(QWidget* child)
{
    QMdiSubWindow* sub = m_mdi->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    child->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(child->windowTitle());
    sub->setWindowIcon(child->windowIcon());
    connect(child, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
    child->show();
    sub->show();
    m_mdi->setActiveSubWindow(sub);
    return child;
}

QWidget* frmMain::openChild(const QString& name, const QVariantMap& args)
{
    QWidget* w = createWindow(name, args);
    return w ? showChild(w) : nullptr;
}

QWidget* frmMain::findChildWindow(const QString& name) const
{
    for (QWidget* w : childWindows()) {
        if (w->objectName() == name)
            return w;
    }
    return nullptr;
}

QWidget* frmMain::activeChild() const
{
    QMdiSubWindow* sub = m_mdi->activeSubWindow();
    return sub ? sub->widget() : nullptr;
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
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        QPointer<QMdiSubWindow> sub = *it;
        if (sub) {
            sub->close();
            QCoreApplication::processEvents();
        }
    }
    // Top-level windows owned by the main window (modeless tools) are children too.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != this && w->parentWidget() == this && w->isVisible() && !w->isModal())
            w->close();
    }
}

void frmMain::closeEvent(QCloseEvent* event)
{
    if (m_unloaded) {
        event->accept();
        return;
    }
    // Children save their own positions as they close.
    m_mdi->closeAllSubWindows();
    if (!m_mdi->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    if (!isMinimized())
        SaveWindowPosition(this);
    ctx().recent.SaveRecentZips(ctx().state, settings());
    if (ctx().connections.ZipDB)
        ctx().connections.ZipDB->close();
    m_unloaded = true;
    event->accept();
}

} // namespace vz::gui
