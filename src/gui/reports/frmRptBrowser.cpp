#include "gui/reports/frmRptBrowser.h"

#include "gui/app/AppContext.h"
#include "gui/app/FileDialogService.h"
#include "gui/app/WindowPosition.h"
#include "gui/print/WebPagePrint.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace vz::gui {

frmRptBrowser::frmRptBrowser(AppContext& context, QWidget* parent) : QWidget(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("frmRptBrowser"));
    setWindowTitle(QStringLiteral("vellZip Manager - Report Viewer"));
    resize(800, 600);
    // Below this the toolbar folds away and the report is too narrow to read.
    setMinimumSize(480, 320);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("tbToolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    struct Button
    {
        const char* key;
        QStyle::StandardPixmap icon;
        const char* tip;
    };
    const Button buttons[] = {
        {"Back", QStyle::SP_ArrowBack, "Back"},
        {"Forward", QStyle::SP_ArrowForward, "Forward"},
        {"Stop", QStyle::SP_BrowserStop, "Stop"},
        {"Refresh", QStyle::SP_BrowserReload, "Refresh"},
        {"Home", QStyle::SP_DirHomeIcon, "Home"},
        {"Print", QStyle::SP_FileDialogDetailedView, "Print the Current Document"},
        {"Preview", QStyle::SP_FileDialogContentsView, "Preview the Current Document for Printing"},
    };
    // Print and Preview show the same pictures as the main toolbar's buttons for them.
    auto shippedIcon = [this](const char* key, QStyle::StandardPixmap fallback) {
        const QString file = QStringLiteral("icons/") + QString::fromLatin1(key).toLower() + QStringLiteral(".svg");
        for (const QString& folder : {m_ctx.locations.resourceFolder, m_ctx.appFolder}) {
            if (!folder.isEmpty() && QFileInfo::exists(folder + file))
                return QIcon(folder + file);
        }
        return style()->standardIcon(fallback);
    };
    for (const Button& b : buttons) {
        QAction* a = m_toolBar->addAction(shippedIcon(b.key, b.icon), QString::fromLatin1(b.key));
        a->setObjectName(QString::fromLatin1(b.key));
        a->setToolTip(QString::fromLatin1(b.tip));
    }
    connect(m_toolBar, &QToolBar::actionTriggered, this, &frmRptBrowser::toolClicked);

    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("brwWebBrowser"));
    // A report shows what the database holds: its page may read neither other local files nor
    // remote addresses. Its own markup, pictures and scripts work as before.
    m_view->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    m_view->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    connect(m_view, &QWebEngineView::loadStarted, this, [this] { m_loading = true; });
    connect(m_view, &QWebEngineView::loadFinished, this, [this] { m_loading = false; });

    // Back and Forward follow the view's history.
    for (auto [key, which] : {std::pair{"Back", QWebEnginePage::Back}, std::pair{"Forward", QWebEnginePage::Forward}}) {
        QAction* button = m_toolBar->findChild<QAction*>(QString::fromLatin1(key));
        QAction* history = m_view->pageAction(which);
        button->setEnabled(history->isEnabled());
        connect(history, &QAction::changed, button, [button, history] { button->setEnabled(history->isEnabled()); });
    }

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("timTimer"));
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (!m_loading)
            m_timer->stop();
    });

    // The web view keeps a margin of 100 twips (about 7 pixels) to the right and bottom.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 7, 7);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_view, 1);
}

frmRptBrowser::~frmRptBrowser()
{
    removeReportFile();
}

void frmRptBrowser::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    RestoreWindowPosition(m_ctx, this);
    if (!m_startingAddress.isEmpty()) {
        startBusyTimer();
        goHome();
    }
}

void frmRptBrowser::closeEvent(QCloseEvent* event)
{
    SaveWindowPosition(m_ctx, this);
    removeReportFile();
    QWidget::closeEvent(event);
}

void frmRptBrowser::removeReportFile()
{
    if (m_fileRemoved || m_startingAddress.isEmpty())
        return;
    m_fileRemoved = true;
    QFile::remove(m_startingAddress); // a file that cannot be deleted is left to the next start
}

void frmRptBrowser::goHome()
{
    if (m_startingAddress.isEmpty())
        return;
    // Busy from the request on; the view reports the start of loading only later.
    m_loading = true;
    const QFileInfo info(m_startingAddress);
    const QString suffix = info.suffix().toLower();
    if (!info.isFile() || suffix == u"htm" || suffix == u"html") {
        m_view->load(QUrl::fromUserInput(m_startingAddress, QString(), QUrl::AssumeLocalFile));
        return;
    }
    // A generated report is a ".tmp" file, which the view would show as plain text: hand it the
    // bytes as the HTML they are, with the file as the base for relative links and pictures.
    QFile file(m_startingAddress);
    if (!file.open(QIODevice::ReadOnly)) {
        m_loading = false;
        return;
    }
    m_view->setContent(file.readAll(), QStringLiteral("text/html;charset=windows-1252"),
                       QUrl::fromLocalFile(m_startingAddress));
}

void frmRptBrowser::startBusyTimer()
{
    m_timer->start();
}

void frmRptBrowser::toolClicked(QAction* action)
{
    startBusyTimer();
    const QString key = action->objectName();
    if (key == u"Back")
        m_view->back();
    else if (key == u"Forward")
        m_view->forward();
    else if (key == u"Refresh")
        m_view->reload();
    else if (key == u"Home")
        goHome();
    else if (key == u"Stop") {
        m_timer->stop();
        m_view->stop();
    } else if (key == u"Print")
        fPrint();
    else if (key == u"Preview")
        fPrintPreview();
}

bool frmRptBrowser::fPrint()
{
    printWebView(*m_view, this);
    return true;
}

bool frmRptBrowser::fPrintPreview()
{
    previewWebView(*m_view, this);
    return true;
}

bool frmRptBrowser::fSave(const QString& fileName)
{
    QString name = fileName;
    if (name.isEmpty()) {
        FileDialogService& dialog = m_ctx.files;
        dialog.DialogTitle = QStringLiteral("Save As");
        dialog.Filter = QStringLiteral("HTML Files (*.htm)|*.htm;*.html|All Files (*.*)|*.*");
        dialog.DefaultExt = QStringLiteral("htm");
        dialog.FileName.clear();
        if (!dialog.ShowSave(this))
            return true;
        name = dialog.FileName;
    }
    m_view->page()->save(name, QWebEngineDownloadRequest::SingleHtmlSaveFormat);
    return true;
}

bool frmRptBrowser::fGetFilter(QString& filter)
{
    filter = QStringLiteral("*");
    return true;
}

QWidget* frmRptBrowser::create(AppContext& context, const QVariantMap& args)
{
    auto* w = new frmRptBrowser(context);
    w->setStartingAddress(args.value(QStringLiteral("StartingAddress")).toString());
    return w;
}

} // namespace vz::gui
