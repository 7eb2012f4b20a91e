/*
 * A browser child window that keeps its address box, window title and toolbar in step with what
 * the web view reports. navigate marks the window busy and asks the view to load. loadFinished, or
 * an in-page URL change, then ends in navigationComplete, which shows the view, copies the title
 * and address and, once the user has used Go, files the address at the top of the list. A 100 ms
 * timer, started with each navigation or toolbar button, shows "Working..." as the title while
 * loading and stops once loading ends.
 */
#include "gui/browser/frmBrowser.h"

#include "gui/print/WebPagePrint.h"
#include "gui/app/AppContext.h"
#include "gui/app/AppRoutines.h"
#include "gui/app/FileDialogService.h"
#include "gui/app/WindowPosition.h"
#include "core/app/vellRegMgr.h"
#include "core/common/Formats.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace vz::gui {
namespace {

int twipsX(const QWidget* w, int twips)
{
    // Integer arithmetic truncates: 200 twips at 96 dpi give 13 pixels, not 13.33.
    return twips * w->logicalDpiX() / 1440;
}

int twipsY(const QWidget* w, int twips)
{
    return twips * w->logicalDpiY() / 1440;
}

QIcon toolIcon(const AppContext& context, const QString& name, QStyle::StandardPixmap fallback, const QStyle* style)
{
    const QString file = QStringLiteral("icons/") + name + QStringLiteral(".svg");
    // The resource folder is tried before the program folder; the style's standard icon stands in
    // when neither holds the file.
    for (const QString& folder : {context.locations.resourceFolder, context.locations.appFolder}) {
        if (!folder.isEmpty() && QFileInfo::exists(folder + file))
            return QIcon(folder + file);
    }
    return style->standardIcon(fallback);
}

} // namespace

frmBrowser::frmBrowser(AppContext& context, QWidget* parent) : QWidget(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("frmBrowser"));
    setWindowTitle(QStringLiteral("vellZip Manager - Web Browser"));
    buildUi();

    connect(m_cmdGo, &QPushButton::clicked, this, &frmBrowser::goClicked);
    connect(m_cboAddress, &QComboBox::activated, this, &frmBrowser::listClicked);
    m_cboAddress->lineEdit()->installEventFilter(this);
    connect(m_toolBar, &QToolBar::actionTriggered, this, &frmBrowser::toolClicked);

    connect(m_view, &QWebEngineView::loadStarted, this, [this] { m_loading = true; });
    connect(m_view, &QWebEngineView::loadFinished, this, [this] {
        // A page cut short by a newer navigation ends too; only the newest one's end counts.
        if (m_view->page()->isLoading())
            return;
        m_loading = false;
        navigationComplete();
    });
    // A move within the page (an anchor) is a navigation without a load.
    connect(m_view, &QWebEngineView::urlChanged, this, [this] {
        // During a load the URL change is left to loadFinished, so a page is not completed twice.
        if (!m_loading)
            navigationComplete();
    });
    connect(m_view, &QWebEngineView::titleChanged, this, [this](const QString& title) { setWindowTitle(title); });

    // Back and Forward follow the view's history.
    for (auto [key, which] : {std::pair{"Back", QWebEnginePage::Back}, std::pair{"Forward", QWebEnginePage::Forward}}) {
        QAction* button = m_toolBar->findChild<QAction*>(QString::fromLatin1(key));
        QAction* history = m_view->pageAction(which);
        // The history actions' enabled state changes as the view's history changes, and the
        // toolbar buttons copy it each time.
        connect(history, &QAction::changed, button, [button, history] { button->setEnabled(history->isEnabled()); });
    }

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("timTimer"));
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &frmBrowser::timerTick);
}

frmBrowser::~frmBrowser() = default;

void frmBrowser::buildUi()
{
    auto* label = new QLabel(QStringLiteral("&Address:"));
    label->setObjectName(QStringLiteral("lblAddress"));
    m_cboAddress = new QComboBox;
    m_cboAddress->setObjectName(QStringLiteral("cboAddress"));
    m_cboAddress->setEditable(true);
    // The window files the addresses itself, newest first, each once.
    m_cboAddress->setInsertPolicy(QComboBox::NoInsert);
    m_cboAddress->setDuplicatesEnabled(false);
    m_cboAddress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    label->setBuddy(m_cboAddress);
    m_cmdGo = new QPushButton(QStringLiteral("Go"));
    m_cmdGo->setObjectName(QStringLiteral("CmdGo"));
    m_cmdGo->setAutoDefault(false);

    m_toolBar = new QToolBar;
    m_toolBar->setObjectName(QStringLiteral("tbToolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(16, 16));
    struct Button
    {
        const char* key;
        const char* icon;
        QStyle::StandardPixmap fallback;
    };
    const Button buttons[] = {
        {"Back", "", QStyle::SP_ArrowBack},
        {"Forward", "", QStyle::SP_ArrowForward},
        {"Refresh", "", QStyle::SP_BrowserReload},
        {"Home", "", QStyle::SP_DirHomeIcon},
        {"Search", "find", QStyle::SP_FileDialogContentsView},
        {"Stop", "", QStyle::SP_BrowserStop},
        {"Print", "print", QStyle::SP_DialogSaveButton},
        {"Preview", "preview", QStyle::SP_FileDialogDetailedView},
    };
    for (const Button& b : buttons) {
        const QString key = QString::fromLatin1(b.key);
        // The action's object name is its key: toolClicked dispatches on it, and the constructor
        // and opening look up Back and Forward by it.
        QAction* a = m_toolBar->addAction(toolIcon(m_ctx, QString::fromLatin1(b.icon), b.fallback, style()), key);
        a->setObjectName(key);
        a->setToolTip(key);
    }

    m_view = new QWebEngineView;
    m_view->setObjectName(QStringLiteral("brwWebBrowser"));
    // Shown with the first page (or address) only.
    m_view->setVisible(false);

    // "Go" keeps 200 twips to the right edge; the address box takes the room to its left.
    auto* addressBar = new QHBoxLayout;
    addressBar->setContentsMargins(0, 0, twipsX(this, 200), 0);
    addressBar->addWidget(label);
    addressBar->addWidget(m_cboAddress, 1);
    addressBar->addWidget(m_cmdGo);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_toolBar);
    layout->addLayout(addressBar);
    layout->addWidget(m_view, 1);

    // 2000 by 3000 twips, for example 133 by 200 pixels at 96 dpi.
    setMinimumSize(twipsX(this, 2000), twipsY(this, 3000));
}

QStringList frmBrowser::history() const
{
    QStringList entries;
    // Index 0 is the newest address, since navigationComplete inserts there.
    for (int i = 0; i < m_cboAddress->count(); ++i)
        entries << m_cboAddress->itemText(i);
    return entries;
}

void frmBrowser::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show restores the position and opens the starting address; later shows after
    // hiding do neither.
    if (m_opened)
        return;
    m_opened = true;
    RestoreWindowPosition(m_ctx, this);
    opening();
}

void frmBrowser::opening()
{
    // Cleared so the starting page is not filed in the address list; goClicked is the only place
    // that sets it again.
    m_userNavigation = false;
    if (!m_startingAddress.isEmpty()) {
        m_view->setVisible(true);
        m_cboAddress->setEditText(m_startingAddress);
        m_timer->start();
        navigate(m_startingAddress);
    }
    // Both start disabled, and the constructor's history connections enable them when the view's
    // history allows.
    m_toolBar->findChild<QAction*>(QStringLiteral("Back"))->setEnabled(false);
    m_toolBar->findChild<QAction*>(QStringLiteral("Forward"))->setEnabled(false);
}

void frmBrowser::closeEvent(QCloseEvent* event)
{
    // Stopped first so no further tick changes the title.
    m_timer->stop();
    SaveWindowPosition(m_ctx, this);
    QWidget::closeEvent(event);
}

bool frmBrowser::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the address box goes as "Go" does; the box itself must not file the text.
    if (watched == m_cboAddress->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            goClicked();
            // Returning true consumes the key, so neither the line edit nor the combo box sees it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmBrowser::navigate(const QString& address)
{
    // Busy from the request on; the view reports the start of loading only later.
    m_loading = true;
    // fromUserInput turns input such as a bare host name into a full URL and a local path into a
    // file URL.
    m_view->load(QUrl::fromUserInput(address));
}

void frmBrowser::goClicked()
{
    const QString text = m_cboAddress->currentText();
    // Pressing Go on the page already shown does nothing, not even a reload.
    if (text == m_view->url().toString())
        return;
    // Only opening clears this flag, so from the first Go on, every completed navigation is filed
    // in the list, links and toolbar buttons included.
    m_userNavigation = true;
    m_timer->start();
    navigate(text);
}

void frmBrowser::listClicked(int index)
{
    // m_listUpdating is set while navigationComplete rewrites the list, and a negative index names
    // no item.
    if (m_listUpdating || index < 0)
        return;
    m_timer->start();
    navigate(m_cboAddress->itemText(index));
}

void frmBrowser::navigationComplete()
{
    m_view->setVisible(true);
    setWindowTitle(m_view->title());
    const QString address = m_view->url().toString();
    // An empty URL, as before any page has loaded, leaves the address box and list alone.
    if (address.isEmpty())
        return;
    m_cboAddress->setEditText(address);
    if (!m_userNavigation)
        return;
    m_listUpdating = true;
    const int at = m_cboAddress->findText(address, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Removing the old entry before inserting keeps each address once: with [b, a], completing a
    // gives [a, b].
    if (at >= 0)
        m_cboAddress->removeItem(at);
    m_cboAddress->insertItem(0, address);
    m_cboAddress->setCurrentIndex(0);
    m_listUpdating = false;
}

void frmBrowser::timerTick()
{
    // While loading, each tick shows "Working..." as the title; the first tick after loading ends
    // stops the timer and restores the page title.
    if (m_loading) {
        setWindowTitle(QStringLiteral("Working..."));
        return;
    }
    m_timer->stop();
    setWindowTitle(m_view->title());
}

QString frmBrowser::configuredPage(const QString& valueName, const QString& helpPage, const QString& anchor) const
{
    const QString address = app::vellRegMgr(m_ctx.store).GetText(valueName);
    // A setting of only blanks counts as unset and falls back to the shipped help page under the
    // program folder.
    if (!fmt::trimBlanks(address).isEmpty())
        return address;
    QUrl url = QUrl::fromLocalFile(m_ctx.appFolder + QStringLiteral("help/") + helpPage);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    return url.toString();
}

void frmBrowser::toolClicked(QAction* action)
{
    // Every button starts the timer, Print and Preview included; if nothing loads, the next tick
    // stops it again.
    m_timer->start();
    const QString key = action->objectName();
    if (key == u"Back") {
        m_view->back();
    } else if (key == u"Forward") {
        m_view->forward();
    } else if (key == u"Refresh") {
        m_view->reload();
    } else if (key == u"Home") {
        navigate(configuredPage(QStringLiteral("HomePage"), QStringLiteral("home.html")));
    } else if (key == u"Search") {
        navigate(configuredPage(QStringLiteral("SearchPage"), QStringLiteral("vellZip Manager.html"), QStringLiteral("index")));
    } else if (key == u"Stop") {
        m_timer->stop();
        m_view->stop();
        setWindowTitle(m_view->title());
    } else if (key == u"Print") {
        fPrint();
    } else if (key == u"Preview") {
        fPrintPreview();
    }
}

bool frmBrowser::pageHasFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == m_view || m_view->isAncestorOf(focus));
}

bool frmBrowser::fCut()
{
    return fCopy();
}

bool frmBrowser::fCopy()
{
    if (pageHasFocus())
        m_view->page()->triggerAction(QWebEnginePage::Copy);
    else
        CopyActiveControl();
    return true;
}

bool frmBrowser::fPaste()
{
    if (pageHasFocus())
        m_view->page()->triggerAction(QWebEnginePage::Paste);
    else
        PasteIntoActiveControl();
    return true;
}

bool frmBrowser::fPrint()
{
    printWebView(*m_view, this);
    return true;
}

bool frmBrowser::fPrintPreview()
{
    previewWebView(*m_view, this);
    return true;
}

bool frmBrowser::fSave(const QString&)
{
    FileDialogService& dialog = m_ctx.files;
    dialog.DialogTitle = QStringLiteral("Save As");
    dialog.Filter = QStringLiteral("HTML Files (*.htm)|*.htm;*.html|All Files (*.*)|*.*");
    dialog.DefaultExt = QStringLiteral("htm");
    // The shared dialog's name is cleared so the last file chosen elsewhere is not offered.
    dialog.FileName.clear();
    if (dialog.ShowSave(this))
        m_view->page()->save(dialog.FileName, QWebEngineDownloadRequest::SingleHtmlSaveFormat);
    return true;
}

bool frmBrowser::fGetFilter(QString& filter)
{
    filter = QStringLiteral("*");
    return true;
}

QWidget* frmBrowser::create(AppContext& context, const QVariantMap& args)
{
    auto* w = new frmBrowser(context);
    // A missing StartingAddress gives an empty string, so the window opens without loading a page.
    w->setStartingAddress(args.value(QStringLiteral("StartingAddress")).toString());
    return w;
}

} // namespace vz::gui
