/*
 * Implements the ZIP code finder: three search boxes, Go, Ok and Close buttons, and a
 * RecordSetGrid on the ZipDB connection. Activation compares the shared FindText with the last
 * search. When they differ, it reopens the grid on an empty finder query and, for non-empty text,
 * fills the zip or city box and runs CmdZipClick. CmdZipClick builds the query from the boxes,
 * records its text in FindText and m_lastSearch, and reruns the grid. A pick through Ok, a double
 * click or the popup menu sets the current ZIP and then either writes it into the waiting text box
 * or runs the default ZIP action, and finally closes the frame.
 */
#include "gui/data/frmZipFind.h"

#include "gui/data/ChildActivation.h"
#include "gui/data/RecordSetGrid.h"
#include "gui/app/AppContext.h"
#include "gui/app/AppRoutines.h"
#include "gui/app/BusyCursor.h"
#include "gui/app/MessageService.h"
#include "gui/app/WindowPosition.h"
#include "gui/app/frmMain.h"
#include "core/common/Formats.h"
#include "core/data/FinderQuery.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace vz::gui {
namespace {

// Starting m_lastSearch at this marker makes the first activation differ from any FindText other
// than the marker itself, so the grid is always opened then.
const QString kInit = QStringLiteral("**Init**");

// The text box that asked for a code, if it still exists (the guarded pointer empties itself
// when the box goes).
QLineEdit* livingLookupTarget(AppContext& context)
{
    // Also null when the target still exists but is not a QLineEdit; the caller then falls back to
    // the default ZIP action.
    return qobject_cast<QLineEdit*>(context.ZipLookupTarget.data());
}

} // namespace

frmZipFind::frmZipFind(AppContext& context, QWidget* parent) : QWidget(parent), m_ctx(context), m_lastSearch(kInit)
{
    setObjectName(QStringLiteral("frmZipFind"));
    setWindowTitle(QStringLiteral("vellZip Manager - Find Zip Code"));
    setMinimumWidth(440);

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* boxes = new QGridLayout(frame);
    // Each call adds one row holding a caption and its box. The caption is the box's buddy, so its
    // mnemonic focuses the box.
    auto addBox = [&](int row, const QString& label, const char* name) {
        auto* edit = new QLineEdit(frame);
        edit->setObjectName(QString::fromLatin1(name));
        auto* caption = new QLabel(label, frame);
        caption->setBuddy(edit);
        boxes->addWidget(caption, row, 0);
        boxes->addWidget(edit, row, 1);
        return edit;
    };
    m_txtZip = addBox(0, QStringLiteral("Zip Code:"), "txtZip");
    m_txtCity = addBox(1, QStringLiteral("City, St:"), "txtCity");
    m_txtCounty = addBox(2, QStringLiteral("County, St:"), "txtCounty");
    auto* cmdZip = new QPushButton(QStringLiteral("Go"), frame);
    cmdZip->setObjectName(QStringLiteral("CmdZip"));
    cmdZip->setToolTip(QStringLiteral("Find Zip Code"));
    // Go spans all three rows, so one button serves the zip, city and county searches.
    boxes->addWidget(cmdZip, 0, 2, 3, 1, Qt::AlignVCenter);

    auto* cmdOK = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    auto* cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setToolTip(QStringLiteral("Close Window"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdClose);
    buttons->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(frame, 1);
    top->addLayout(buttons);

    m_data = new RecordSetGrid(m_ctx.messages, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 4);
    layout->addLayout(top);
    layout->addWidget(m_data, 1);

    m_data->setConnection(m_ctx.connections.ZipDB);

    connect(cmdZip, &QPushButton::clicked, this, &frmZipFind::CmdZipClick);
    connect(cmdOK, &QPushButton::clicked, this, &frmZipFind::cmdOKClick);
    connect(cmdClose, &QPushButton::clicked, this, &frmZipFind::cmdCloseClick);
    // A double-clicked row is picked exactly as Ok picks the current row.
    connect(m_data, &RecordSetGrid::rowDoubleClicked, this, &frmZipFind::cmdOKClick);
    connect(m_data, &RecordSetGrid::rightButtonUp, this, &frmZipFind::gridRightButtonUp);
    // The grid reports the record number it moved to, and the status label shows it, e.g. "Record:
    // 12".
    connect(m_data, &RecordSetGrid::moveComplete, this, [this](int position) {
        m_data->statusLabel()->setText(QStringLiteral("Record: ") + QString::number(position));
    });

    // Key preview: the window sees every key of its controls first.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);

    // Activate is handed to a ChildActivation created with the window as its first argument; the
    // re-entry guard inside Activate covers repeated calls.
    new ChildActivation(this, [this] { Activate(); });
}

frmZipFind::~frmZipFind() = default;

QString frmZipFind::querySql() const
{
    // The sort order lives apart from the base query, so re-sorting changes only orderClause and
    // keeps the search.
    return m_data->baseSql + m_data->orderClause;
}

void frmZipFind::ForceUpdate()
{
    Activate();
}

void frmZipFind::Activate()
{
    // processEvents below can deliver another activation; the flag makes that nested call return
    // at once.
    if (m_activating)
        return;
    m_activating = true;
    QPointer<frmZipFind> self(this);
    // The window may be destroyed while events run; the guarded pointer empties itself, and no
    // member is touched after that.
    QCoreApplication::processEvents();
    if (!self)
        return;
    const QString findText = m_ctx.state.FindText;
    if (findText != m_lastSearch) {
        m_data->baseSql = data::emptyFinderSql();
        m_data->orderClause.clear();
        // The first query may fail when the database is missing; the user's search then says so.
        (void)m_data->open(m_data->baseSql);
        QCoreApplication::processEvents();
        if (self && !findText.isEmpty()) {
            m_txtZip->clear();
            m_txtCity->clear();
            m_txtCounty->clear();
            // Up to five digits goes to the zip box, e.g. "9021"; "902101" (six digits) or
            // "Boston" goes to the city box.
            if (fmt::isNumeric(findText) && findText.size() <= 5)
                m_txtZip->setText(findText);
            else
                m_txtCity->setText(findText);
            CmdZipClick();
        }
    }
    // Left set only when the window is gone, in which case nothing can read it.
    if (self)
        m_activating = false;
}

void frmZipFind::CmdZipClick()
{
    // The busy cursor lasts until the function returns, covering the query run.
    BusyCursor busy;
    const data::FinderQuery q = data::buildFinderQuery(m_txtZip->text(), m_txtCity->text(), m_txtCounty->text());
    // Storing FindText here means a later activation with the same text finds it equal to
    // m_lastSearch and does not search again.
    m_ctx.state.FindText = q.findText;
    // The boxes the chosen mode did not use are cleared, so only the criterion that was searched
    // stays visible.
    if (q.mode != data::FinderMode::Zip)
        m_txtZip->clear();
    if (q.mode != data::FinderMode::City)
        m_txtCity->clear();
    if (q.mode != data::FinderMode::County)
        m_txtCounty->clear();
    m_data->baseSql = q.baseSql;
    m_data->orderClause = q.orderClause;
    m_data->runQuery();
    m_lastSearch = q.findText;
}

void frmZipFind::cmdOKClick()
{
    // Without a current row nothing is picked and the window stays open.
    if (!m_data->hasCurrentRow()) {
        m_ctx.messages.showMessage(QStringLiteral("Please Select a Zip Code or Click [Cancel]"), 1);
        return;
    }
    SetCurrentZip(m_ctx, m_data->currentText(QStringLiteral("ZipCode")));
    // The box that asked for a code gets it, and the request is then dropped so the next pick runs
    // the default action instead.
    if (QLineEdit* target = livingLookupTarget(m_ctx)) {
        target->setText(m_ctx.state.CurrentZip);
        m_ctx.ZipLookupTarget = nullptr;
    } else {
        RunDefaultZipAction(m_ctx);
    }
    // Closes through the MDI frame, which ends with closeEvent saving the position and releasing
    // the connection.
    m_frame.close();
}

void frmZipFind::cmdCloseClick()
{
    m_frame.close();
}

void frmZipFind::gridRightButtonUp(int row, int column, const QPoint& globalPos)
{
    frmMain* m = m_ctx.mainWindow;
    if (!m)
        return;
    // The popup is the main window's shared menu, so its actions are re-enabled to suit this grid
    // each time.
    QMenu* menu = m->mnuPop();
    // A row outside the data (e.g. a header click with row -1) disables the actions that need a
    // ZIP code, while sorting stays available.
    const bool dataRow = row >= 0 && row < m_data->rowCount();
    for (const char* name : {"mnuPopDefaultAction", "mnuPopTigerMap", "mnuPopMapPointMap"}) {
        if (auto* a = menu->findChild<QAction*>(QString::fromLatin1(name)))
            a->setEnabled(dataRow);
    }
    for (const char* name : {"mnuPopSortAsc", "mnuPopSortDesc"}) {
        if (auto* a = menu->findChild<QAction*>(QString::fromLatin1(name)))
            a->setEnabled(true);
    }
    if (dataRow)
        m_data->setCurrentRow(row);
    // A negative column is outside every column, so no menu is shown and nothing sorts.
    if (column < 0)
        return;

    const QString columnName = m_data->columnName(column);
    QPointer<frmZipFind> self(this);
    // Reset before exec so a dismissed menu leaves 0 and falls to the default case. Choices: 1
    // default action, 2 TIGER mapper, 3 map dialog, 4 and 5 sort ascending and descending on the
    // clicked column.
    m->ZipPopupChoice = 0;
    menu->exec(globalPos);
    // exec runs a nested event loop, during which the window may be destroyed.
    if (!self)
        return;
    switch (m->ZipPopupChoice) {
    case 1:
        SetCurrentZip(m_ctx, m_data->currentText(QStringLiteral("ZipCode")));
        cmdOKClick();
        break;
    case 2:
        SetCurrentZip(m_ctx, m_data->currentText(QStringLiteral("ZipCode")));
        m->openChild(QStringLiteral("frmTigerMapper"));
        break;
    case 3:
        SetCurrentZip(m_ctx, m_data->currentText(QStringLiteral("ZipCode")));
        m->openChild(QStringLiteral("DlgMap"));
        break;
    case 4:
        m_data->orderClause = data::orderByColumn(columnName);
        m_data->runQuery();
        break;
    case 5:
        m_data->orderClause = data::orderByColumn(columnName, QStringLiteral("desc"));
        m_data->runQuery();
        break;
    default:
        break;
    }
}

bool frmZipFind::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    // True only when Ctrl is the only one of Ctrl, Shift and Alt held: Ctrl+Home gives true,
    // Ctrl+Shift+Home gives false.
    const bool ctrlOnly =
        (modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Escape:
        cmdCloseClick();
        return true;
    default:
        // Any other key goes to the grid's navigation; its return value tells eventFilter whether
        // the key was used.
        return m_data->navigateByKey(key, ctrlOnly);
    }
}

bool frmZipFind::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (handleKey(key->key(), key->modifiers())) {
            // The grid's own cursor keys would move a second time; other controls still get the
            // key (Home and End also move a text box's cursor).
            if (key->key() == Qt::Key_Escape || watched == m_data->grid() || watched == m_data->grid()->viewport())
                return true;
        }
    }
    // Unhandled keys, and handled keys for non-grid controls other than Esc, continue to their
    // target.
    return QWidget::eventFilter(watched, event);
}

void frmZipFind::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The frame positions the window on each show, using 640×460 as the size it is given.
    m_frame.placeOnShow(m_ctx, QSize(640, 460));
}

void frmZipFind::closeEvent(QCloseEvent* event)
{
    SaveWindowPosition(m_ctx, this);
    // The grid lets go of its connection, while the instance itself may be reopened later through
    // create.
    m_data->releaseConnection();
    event->accept();
}

void frmZipFind::leaveFrame()
{
    m_frame.leave();
}

bool frmZipFind::fSortAsc()
{
    // Sorts by the grid's current column, ascending; the result is always reported as handled.
    m_data->sortByCurrentColumn();
    return true;
}

bool frmZipFind::fSortDesc()
{
    m_data->sortByCurrentColumn(QStringLiteral("Desc"));
    return true;
}

QWidget* frmZipFind::create(AppContext& context, const QVariantMap&)
{
    // One shared instance: an open finder is handed back, out of its old frame, to be shown again.
    if (frmMain* m = context.mainWindow) {
        if (auto* open = qobject_cast<frmZipFind*>(m->findChildWindow(QStringLiteral("frmZipFind")))) {
            open->leaveFrame();
            return open;
        }
    }
    return new frmZipFind(context);
}

} // namespace vz::gui
