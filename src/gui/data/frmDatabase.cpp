/*
 * A child window that browses one table in a RecordSetGrid. create sets the table name, WHERE
 * clause and database name as properties after construction, so the query is built only when
 * ChildActivation calls Activate, which loads the rows once. Key presses in the window's child
 * widgets pass through the window's event filter to the grid's navigation. A right-click off the
 * data rows opens the main window's sort menu, and a double-click takes the row's ZipCode, runs
 * the default action and closes the window.
 */
#include "gui/data/frmDatabase.h"

#include "gui/data/ChildActivation.h"
#include "gui/data/RecordSetGrid.h"
#include "gui/app/AppContext.h"
#include "gui/app/AppRoutines.h"
#include "gui/app/MessageService.h"
#include "gui/app/WindowPosition.h"
#include "gui/app/frmMain.h"
#include "core/data/Connections.h"
#include "core/data/DatabaseSource.h"
#include "core/data/FinderQuery.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QVBoxLayout>

namespace vz::gui {

frmDatabase::frmDatabase(AppContext& context, QWidget* parent) : QWidget(parent), m_ctx(context)
{
    setObjectName(QStringLiteral("frmDatabase"));
    setWindowTitle(QStringLiteral("vellZip Manager"));
    // A few columns and rows and the whole status strip stay readable at this size.
    setMinimumSize(420, 240);

    m_data = new RecordSetGrid(m_ctx.messages, this);
    m_emptyNote = new QLabel(this);
    m_emptyNote->setObjectName(QStringLiteral("lblEmptyNote"));
    m_emptyNote->setWordWrap(true);
    m_emptyNote->setContentsMargins(4, 2, 4, 2);
    m_emptyNote->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_emptyNote);
    layout->addWidget(m_data);

    connect(m_data, &RecordSetGrid::rowDoubleClicked, this, &frmDatabase::gridDoubleClick);
    connect(m_data, &RecordSetGrid::rightButtonUp, this, &frmDatabase::gridRightButtonUp);
    connect(m_data, &RecordSetGrid::queryFinished, this, [this](bool ok) {
        if (ok) {
            setWindowTitle(QStringLiteral("vellZip Manager - ") + m_tableName);
            noteShippedEmptyTable();
        }
    });

    // findChildren here finds only the widgets created above, including the grid's view and
    // buttons; widgets added later get no key filter.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);

    // The query waits for this callback because the properties set by create are not yet known in
    // the constructor.
    new ChildActivation(this, [this] { Activate(); });
}

frmDatabase::~frmDatabase() = default;

QString frmDatabase::querySql() const
{
    return m_data->baseSql + m_data->orderClause;
}

void frmDatabase::Activate()
{
    // Only the first activation loads the rows; later activations keep the rows already shown.
    if (!m_shownTable.isEmpty())
        return;
    m_shownTable = m_tableName;
    AppContext& c = m_ctx;
    // "ShapeQry" reads from the geography database; every other table reads from the master
    // database.
    const bool geography = m_shownTable == QStringLiteral("ShapeQry");
    const data::DatabasePtr db = geography ? c.connections.ShapeDB : c.connections.ZipDB;
    m_data->setConnection(db);
    // A whole table is read on a job, through a connection of its own.
    if (db)
        m_data->setJobSource(c.jobSource(*db, geography ? data::kGeographyWorkgroup : data::kMasterWorkgroup));
    m_data->baseSql = data::browserSql(m_tableName, m_whereClause);
    m_data->runQuery();
}

void frmDatabase::noteShippedEmptyTable()
{
    // An empty grid says nothing about why. The default data ships some tables empty, for want
    // of a source; its notes lie beside its databases and tell which and why. A table the user
    // filled, or rows only a WHERE clause leaves out, get no such line.
    const bool geography = m_shownTable == QStringLiteral("ShapeQry");
    const QString notes =
        data::folderOf(geography ? m_ctx.state.ZipShapePath : m_ctx.state.ZipWorkPath) + QStringLiteral("DATA-NOTES.md");
    const data::DatabasePtr db = m_data->connection();
    bool shippedEmpty = false;
    // The check runs only when the grid is empty and the notes file exists. The table is counted
    // without the WHERE clause, so a filter that hides all 500 of a table's rows counts 500 and
    // shows no note. A failed count also leaves the note hidden.
    if (m_data->rowCount() == 0 && db && QFileInfo::exists(notes)) {
        const auto rows = db->count(data::browserSql(m_tableName, QString()));
        shippedEmpty = rows && *rows == 0;
    }
    m_emptyNote->setText(shippedEmpty ? QStringLiteral("The shipped data leaves this table empty: no source it is "
                                                       "built from gives these figures (see Data/DATA-NOTES.md).")
                                      : QString());
    m_emptyNote->setVisible(shippedEmpty);
}

void frmDatabase::gridDoubleClick()
{
    // A table without ZIP codes keeps the current code, and the default action runs for it.
    if (m_data->hasCurrentRow() && m_data->hasField(QStringLiteral("ZipCode")))
        SetCurrentZip(m_ctx, m_data->currentText(QStringLiteral("ZipCode")));
    RunDefaultZipAction(m_ctx);
    m_frame.close();
}

void frmDatabase::gridRightButtonUp(int row, int column, const QPoint& globalPos)
{
    // The menu opens only over a column and off the data rows: on a header, or in the empty area
    // under the last row.
    const bool dataRow = row >= 0 && row < m_data->rowCount();
    frmMain* m = m_ctx.mainWindow;
    if (dataRow || column < 0 || !m)
        return;
    const QString columnName = m_data->columnName(column);
    // exec runs a nested event loop in which this window may be closed; the QPointer tells whether
    // it still exists.
    QPointer<frmDatabase> self(this);
    // Reset first, so a menu that is dismissed leaves 0 and nothing is re-sorted.
    m->SortPopupChoice = 0;
    m->mnuPop1()->exec(globalPos);
    if (!self)
        return;
    if (m->SortPopupChoice == 4) {
        m_data->orderClause = data::orderByColumn(columnName);
        m_data->runQuery();
    } else if (m->SortPopupChoice == 5) {
        m_data->orderClause = data::orderByColumn(columnName, QStringLiteral("desc"));
        m_data->runQuery();
    }
}

bool frmDatabase::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    return m_data->navigateByKey(key, modifiers & Qt::ControlModifier);
}

bool frmDatabase::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees key presses for the window's children, so a navigation key is handled here
    // once and then consumed.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Key preview: the window moves the rows; the grid must not move a second time.
        if (handleKey(key->key(), key->modifiers()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmDatabase::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_frame.placeOnShow(m_ctx, QSize(760, 460));
}

void frmDatabase::closeEvent(QCloseEvent* event)
{
    // The position is saved on every close, including the close after a double-click.
    SaveWindowPosition(m_ctx, this);
    event->accept();
}

bool frmDatabase::fSortAsc()
{
    // Always reports the command as handled, whether or not the query succeeds.
    m_data->sortByCurrentColumn();
    return true;
}

bool frmDatabase::fSortDesc()
{
    m_data->sortByCurrentColumn(QStringLiteral("Desc"));
    return true;
}

QWidget* frmDatabase::create(AppContext& context, const QVariantMap& args)
{
    auto* w = new frmDatabase(context);
    // A missing argument becomes an empty string; each property writes its member through
    // Q_PROPERTY MEMBER before the first activation reads it.
    w->setProperty("frmDbTableName", args.value(QStringLiteral("frmDbTableName")).toString());
    w->setProperty("frmWhereClause", args.value(QStringLiteral("frmWhereClause")).toString());
    w->setProperty("frmDbName", args.value(QStringLiteral("frmDbName")).toString());
    return w;
}

} // namespace vz::gui
