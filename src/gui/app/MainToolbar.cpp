// Toolbar, ZIP bar and status bar of the main window.

#include "gui/app/AppContext.h"
#include "gui/app/ChildCommands.h"
#include "gui/app/frmMain.h"
#include "core/app/AppFolder.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vz::gui {
namespace {

// One toolbar button: the key given to toolbarButtonClick, the caption shown when captions are on,
// the tool tip, the base name of its icon file, and the style image used when no such file exists.
struct ToolButtonDef
{
    // With its spaces removed, the key also names the action, e.g. "Sort Ascending" gives
    // "tbButtonSortAscending".
    const char* key;
    const char* label;
    const char* toolTip;
    const char* icon;
    QStyle::StandardPixmap fallback;
};

// The order matters: buildToolBar puts separators before entries 3, 5, 8, 10 and 12, so inserting
// a button moves every group boundary after it.
const ToolButtonDef kButtons[] = {
    {"New", "New", "New", "new", QStyle::SP_FileIcon},
    {"Open", "Open", "Open", "open", QStyle::SP_DialogOpenButton},
    {"Save", "Save", "Save", "save", QStyle::SP_DialogSaveButton},
    {"Print", "Print", "Print", "print", QStyle::SP_FileDialogDetailedView},
    {"Preview", "Preview", "Preview", "preview", QStyle::SP_FileDialogContentsView},
    {"Cut", "Cut", "Cut", "cut", QStyle::SP_DialogDiscardButton},
    {"Copy", "Copy", "Copy", "copy", QStyle::SP_FileLinkIcon},
    {"Paste", "Paste", "Paste", "paste", QStyle::SP_DialogApplyButton},
    {"Find", "Find", "Find", "find", QStyle::SP_FileDialogContentsView},
    {"Help", "Help", "Help", "help", QStyle::SP_DialogHelpButton},
    {"Sort Ascending", "Sort Up", "Sort Ascending", "sortasc", QStyle::SP_ArrowUp},
    {"Sort Descending", "Sort Dn", "Sort Descending", "sortdesc", QStyle::SP_ArrowDown},
    {"MapPoint", "Map", "Create Maps with Microsoft MapPoint\u00ae", "mappoint", QStyle::SP_DriveNetIcon},
    {"Tiger", "TIGER", "Create Maps with the TIGER Mapping Service", "tiger", QStyle::SP_ComputerIcon},
};

/// The button image: the shipped icon from the installed resources or the application folder,
/// else a standard image of the style.
QIcon toolIcon(const app::Locations& where, const char* name, QStyle::StandardPixmap fallback, QStyle* style)
{
    // The folders are joined by plain concatenation, so each must end with a separator, e.g.
    // "…/res/" + "icons/open.svg".
    const QString file = QStringLiteral("icons/") + QString::fromLatin1(name) + QStringLiteral(".svg");
    // The resource folder wins over the application folder; an empty folder is skipped rather than
    // turning the path into the relative "icons/…".
    for (const QString& folder : {where.resourceFolder, where.appFolder}) {
        if (!folder.isEmpty() && QFileInfo::exists(folder + file))
            return QIcon(folder + file);
    }
    return style->standardIcon(fallback);
}

} // namespace

// Builds the fixed top toolbar from kButtons, icon-only at 16×16, each action routing its key to
// toolbarButtonClick.
void frmMain::buildToolBar()
{
    m_toolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_toolBar->setObjectName(QStringLiteral("tbToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The toggle action is hidden so that the main window's context menu offers no way to hide the
    // toolbar.
    m_toolBar->toggleViewAction()->setVisible(false);
    // n is checked before it is incremented, so in the test it is the index of the button about to
    // be added.
    int n = 0;
    for (const ToolButtonDef& def : kButtons) {
        // Separators between the groups: files, printing, clipboard, find and help, sorting, maps.
        if (n == 3 || n == 5 || n == 8 || n == 10 || n == 12)
            m_toolBar->addSeparator();
        ++n;
        const QString key = QString::fromUtf8(def.key);
        // The text starts empty for icon-only buttons; setToolbarCaptions fills it from the
        // "Label" property.
        QAction* a = m_toolBar->addAction(toolIcon(m_ctx.locations, def.icon, def.fallback, style()), QString());
        a->setObjectName(QStringLiteral("tbButton") + QString(key).remove(QLatin1Char(' ')));
        // setToolbarCaptions reads "Label" back; "Key" keeps the command name on the action
        // itself.
        a->setProperty("Key", key);
        a->setProperty("Label", QString::fromUtf8(def.label));
        a->setToolTip(QString::fromUtf8(def.toolTip));
        // key is captured by value, so each lambda keeps its own copy after the loop's variable is
        // gone.
        connect(a, &QAction::triggered, this, [this, key] { toolbarButtonClick(key); });
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
}

// Switches the captions under the icons on or off without losing the tool tips.
void frmMain::setToolbarCaptions(bool on)
{
    for (QAction* a : m_toolBar->actions()) {
        if (a->isSeparator())
            continue;
        // The tool tip is saved and put back so that setting or clearing the text leaves it as it
        // was.
        const QString toolTip = a->toolTip();
        a->setText(on ? a->property("Label").toString() : QString());
        a->setToolTip(toolTip);
    }
    // The style must change together with the texts; icon-only would hide the captions, and
    // under-icon with empty texts would leave blank space.
    m_toolBar->setToolButtonStyle(on ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

// Picks the command by key string; an unknown key does nothing. Print, preview, clipboard and
// sorting go through forward with the ChildCommands call to make; the rest are handled by the main
// window itself.
void frmMain::toolbarButtonClick(const QString& key)
{
    // A command that fails leaves everything as it was; its window reports what it must.
    if (key == QStringLiteral("New"))
        newPicture();
    else if (key == QStringLiteral("Open"))
        fileOpen();
    else if (key == QStringLiteral("Save"))
        fileSave();
    else if (key == QStringLiteral("Print"))
        forward([](ChildCommands& c) { return c.fPrint(); });
    else if (key == QStringLiteral("Preview"))
        forward([](ChildCommands& c) { return c.fPrintPreview(); });
    else if (key == QStringLiteral("Cut"))
        forward([](ChildCommands& c) { return c.fCut(); });
    else if (key == QStringLiteral("Copy"))
        forward([](ChildCommands& c) { return c.fCopy(); });
    else if (key == QStringLiteral("Paste"))
        forward([](ChildCommands& c) { return c.fPaste(); });
    else if (key == QStringLiteral("Find"))
        showZipFinder();
    else if (key == QStringLiteral("Help"))
        contextHelp();
    else if (key == QStringLiteral("Sort Ascending"))
        forward([](ChildCommands& c) { return c.fSortAsc(); });
    else if (key == QStringLiteral("Sort Descending"))
        forward([](ChildCommands& c) { return c.fSortDesc(); });
    else if (key == QStringLiteral("MapPoint"))
        mapPointMaps();
    else if (key == QStringLiteral("Tiger"))
        openChild(QStringLiteral("frmTigerMapper"));
}

// Builds the strip under the toolbar: ZIP code entry and search, the current ZIP, and the zoom
// slider with its buttons, all in one row widget.
void frmMain::buildZipBar()
{
    m_zipBar = new QWidget(this);
    m_zipBar->setObjectName(QStringLiteral("Picture4"));
    auto* strip = new QHBoxLayout(m_zipBar);
    strip->setContentsMargins(0, 0, 0, 0);
    // Toolbar1 is the background of the ZIP bar and always spans the window's width.
    auto* bar = new QToolBar(m_zipBar);
    bar->setObjectName(QStringLiteral("Toolbar1"));
    strip->addWidget(bar);
    // The controls sit in a row widget that goes into the toolbar as a single widget, so the
    // toolbar cannot split them up.
    auto* row = new QWidget(bar);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 2, 4, 2);

    auto* zipLabel = new QLabel(QStringLiteral("Zip Code:"), row);
    m_zipCombo = new QComboBox(row);
    m_zipCombo->setObjectName(QStringLiteral("ZipCombo"));
    m_zipCombo->setEditable(true);
    // Pressing Return does not add what was typed to the list of the combo box.
    m_zipCombo->setInsertPolicy(QComboBox::NoInsert);
    // History only: no completion that would change what was typed.
    m_zipCombo->setCompleter(nullptr);
    m_zipCombo->setMinimumWidth(160);
    zipLabel->setBuddy(m_zipCombo);
    // Return in the combo's edit field and the Find button both lead to FindZipCode.
    connect(m_zipCombo->lineEdit(), &QLineEdit::returnPressed, this, &frmMain::FindZipCode);

    auto* cmdFind = new QPushButton(QStringLiteral("Find Zip Code"), row);
    cmdFind->setObjectName(QStringLiteral("CmdFind"));
    connect(cmdFind, &QPushButton::clicked, this, &frmMain::FindZipCode);

    auto* curLabel = new QLabel(QStringLiteral("Current Zip:"), row);
    m_txtCurZip = new QLineEdit(row);
    m_txtCurZip->setObjectName(QStringLiteral("txtCurZip"));
    m_txtCurZip->setMaximumWidth(80);
    curLabel->setBuddy(m_txtCurZip);

    m_slZoom = new QSlider(Qt::Horizontal, row);
    m_slZoom->setObjectName(QStringLiteral("SlZoom"));
    // From its tool tip, the value is a scale in miles, from 1 to 100.
    m_slZoom->setRange(1, 100);
    m_slZoom->setToolTip(QStringLiteral("Scale Ranges from 1 to 100 miles (approx)"));
    m_slZoom->setMinimumWidth(160);
    m_txtZoom = new QLineEdit(row);
    m_txtZoom->setObjectName(QStringLiteral("txtZoom"));
    m_txtZoom->setMaximumWidth(40);
    // Read-only, so the zoom can be changed only with the slider and the two buttons.
    m_txtZoom->setReadOnly(true);
    connect(m_slZoom, &QSlider::valueChanged, this, &frmMain::zoomChanged);
    auto* zoomIn = new QPushButton(QStringLiteral("Zoom In"), row);
    zoomIn->setObjectName(QStringLiteral("CmdZoomIn"));
    // A lower value is a smaller scale in miles, so Zoom In steps by -1 and Zoom Out by +1.
    connect(zoomIn, &QPushButton::clicked, this, [this] { stepZoom(-1); });
    auto* zoomOut = new QPushButton(QStringLiteral("Zoom Out"), row);
    zoomOut->setObjectName(QStringLiteral("CmdZoomOut"));
    connect(zoomOut, &QPushButton::clicked, this, [this] { stepZoom(1); });

    // Order in the row: ZIP entry and search, then the current ZIP, then zoom, with 16-pixel gaps
    // between the groups.
    for (QWidget* w : std::initializer_list<QWidget*>{zipLabel, m_zipCombo, cmdFind})
        layout->addWidget(w);
    layout->addSpacing(16);
    layout->addWidget(curLabel);
    layout->addWidget(m_txtCurZip);
    layout->addSpacing(16);
    for (QWidget* w : std::initializer_list<QWidget*>{m_slZoom, m_txtZoom, zoomIn, zoomOut})
        layout->addWidget(w);
    // The stretch keeps every control packed to the left however wide the window is.
    layout->addStretch();
    bar->addWidget(row);
}

// Status bar: status and results panels on the left, date and time on the right, refreshed every
// second.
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
    // Stretch factor 1 lets the results panel take all the spare width between the status panel
    // and the clock.
    statusBar()->addWidget(m_panelResults, 1);
    // Permanent widgets stay on the right and are not covered by temporary status bar messages.
    statusBar()->addPermanentWidget(m_panelDate);
    statusBar()->addPermanentWidget(m_panelTime);
    auto tick = [this] {
        // System locale short formats, e.g. a short date and hours:minutes, as the user's desktop
        // shows them.
        m_panelDate->setText(QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
        m_panelTime->setText(QLocale::system().toString(QTime::currentTime(), QLocale::ShortFormat));
    };
    // An immediate tick, so the panels are not empty during the first second.
    tick();
    auto* clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, tick);
    // A one-second tick shows a new minute within a second of its start.
    clock->start(1000);
}

} // namespace vz::gui
