/*
 * Builds a read-only table view over a RecordSetModel with a strip of navigation buttons, and
 * keeps the record set's current position and the view's current cell in step. Moves from buttons,
 * keys or calls change the record set first; syncGridToRecordSet then mirrors the record set onto
 * the view with m_syncing set, so the view's currentChanged handler does not echo the move back.
 * runQuery opens the SQL either at once on the window's connection or on a worker job; both paths
 * end in showRecordSet and queryFinished. The first key of orderClause drives the header's sort
 * indicator, and right-button mouse events are consumed and reported only as rightButtonUp.
 */
#include "gui/data/RecordSetGrid.h"

#include "core/common/MessageSink.h"
#include "gui/app/BusyCursor.h"
#include "gui/app/ChildWindow.h"
#include "gui/app/MessageService.h"
#include "core/data/FinderQuery.h"
#include "core/data/RecordSetModel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vz::gui {
namespace {

// NoFocus means a click on a button does not take keyboard focus away from the grid.
QToolButton* navButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& tip)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The first key of an order clause: its column name and whether it sorts down. The names come
// quoted as quoteIdentifier writes them ([name] or `name`), or bare.
std::optional<std::pair<QString, bool>> firstSortKey(const QString& orderClause)
{
    // Only the first key is read. Group 1 is a bracketed name, group 2 a backticked name with
    // doubled backticks, group 3 a bare word, and group 4 the optional direction; the key must be
    // followed by a comma or the end. Example: "ORDER BY [City] DESC, Zip" gives ("City", true),
    // and "order by `a``b`" gives ("a`b", false).
    static const QRegularExpression key(
        QStringLiteral("^\\s*order\\s+by\\s+(?:\\[([^\\]]*)\\]|`((?:[^`]|``)*)`|(\\w+))\\s*(asc|desc)?\\s*(?:,|$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = key.match(orderClause);
    if (!m.hasMatch())
        return std::nullopt;
    // Only one of groups 1 to 3 takes part in a match, so the first non-empty one is the name; an
    // empty "[]" leaves the name empty.
    QString name = m.captured(1);
    if (name.isEmpty())
        name = m.captured(2).replace(QStringLiteral("``"), QStringLiteral("`"));
    if (name.isEmpty())
        name = m.captured(3);
    // When the direction is missing, group 4 is empty, does not equal "desc", and so counts as
    // ascending.
    return std::pair{name, m.captured(4).compare(QStringLiteral("desc"), Qt::CaseInsensitive) == 0};
}

} // namespace

RecordSetGrid::RecordSetGrid(MessageSink& messages, QWidget* parent) : QWidget(parent), m_messages(messages)
{
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdDataGrid"));
    m_model = new data::RecordSetModel(this);
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setWordWrap(false);
    m_grid->setAlternatingRowColors(true);
    // Row height is the font height plus 6 px, and Fixed mode stops the user from resizing rows.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The header and a few rows stay in sight however small the window is made.
    m_grid->setMinimumHeight(m_grid->verticalHeader()->defaultSectionSize() * 5 + 8);
    // Column widths come from a sample of rows, so a large table opens without measuring them all.
    m_grid->horizontalHeader()->setResizeContentsPrecision(200);
    m_grid->horizontalHeader()->setHighlightSections(false);
    // The header shows which column the rows are ordered by; sorting itself is the windows' own
    // (their commands and menus), so a click on a header does not move the indicator.
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 shows no indicator until showSortIndicator sets one from the order clause.
    m_grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Any change to the indicator, such as one from a header click, is overwritten by recomputing
    // it from orderClause. showSortIndicator blocks the header's signals while it sets the
    // indicator, so this handler does not run again.
    connect(m_grid->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] { showSortIndicator(); });

    // Filters both viewports so right-button events are taken before the view or the header acts
    // on them (see eventFilter).
    m_grid->viewport()->installEventFilter(this);
    m_grid->horizontalHeader()->viewport()->installEventFilter(this);

    auto* status = new QWidget(this);
    status->setObjectName(QStringLiteral("picStatBox"));
    auto* cmdFirst = navButton(status, "cmdFirst", QStyle::SP_MediaSkipBackward, tr("First Record"));
    auto* cmdPrevious = navButton(status, "cmdPrevious", QStyle::SP_MediaSeekBackward, tr("Previous Record"));
    auto* cmdNext = navButton(status, "cmdNext", QStyle::SP_MediaSeekForward, tr("Next Record"));
    auto* cmdLast = navButton(status, "cmdLast", QStyle::SP_MediaSkipForward, tr("Last Record"));
    m_lblStatus = new QLabel(status);
    m_lblStatus->setObjectName(QStringLiteral("lblStatus"));
    m_lblStatus->setFrameShape(QFrame::StyledPanel);
    m_lblStatus->setFrameShadow(QFrame::Sunken);
    auto* row = new QHBoxLayout(status);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(cmdFirst);
    row->addWidget(cmdPrevious);
    row->addWidget(m_lblStatus, 1);
    row->addWidget(cmdNext);
    row->addWidget(cmdLast);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_grid, 1);
    layout->addWidget(status);

    connect(cmdFirst, &QToolButton::clicked, this, &RecordSetGrid::moveFirst);
    connect(cmdPrevious, &QToolButton::clicked, this, &RecordSetGrid::movePrevious);
    connect(cmdNext, &QToolButton::clicked, this, &RecordSetGrid::moveNext);
    connect(cmdLast, &QToolButton::clicked, this, &RecordSetGrid::moveLast);

    // Carries moves the view makes itself into the record set, whose positions are 1-based (row 0
    // is position 1). m_syncing skips the changes that syncGridToRecordSet and showRecordSet make.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (m_syncing || !current.isValid())
                    return;
                m_model->recordSet().setAbsolutePosition(current.row() + 1);
                emit moveComplete(m_model->recordSet().AbsolutePosition());
            });
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        // Goes through the record set so the clicked row is current before rowDoubleClicked is
        // emitted.
        setCurrentRow(index.row());
        emit rowDoubleClicked();
    });
}

Status RecordSetGrid::open(const QString& sql)
{
    if (!m_db)
        return std::unexpected(connectionUnusableError());
    auto rs = m_db->query(sql);
    if (!rs)
        return std::unexpected(rs.error());
    showRecordSet(std::move(*rs));
    return {};
}

void RecordSetGrid::runQuery()
{
    const QString sql = baseSql + orderClause;
    // Without a job source, or without a connection (open then reports the unusable connection),
    // the query runs at once on the UI thread.
    if (m_jobSource && m_db) {
        startQueryJob(sql);
        return;
    }
    Status ok;
    {
        // The inner scope drops the busy cursor before any error message is shown.
        BusyCursor busy;
        ok = open(sql);
    }
    if (!ok) {
        queryFailed(ok.error());
        return;
    }
    m_grid->setFocus();
    emit queryFinished(true);
}

void RecordSetGrid::startQueryJob(const QString& sql)
{
    // A newer query replaces one still running; the older one's rows are never shown.
    if (m_job)
        m_job->deleteLater();
    // The job is parented to the grid, and m_job is a QPointer, so m_job reads null once the job
    // is deleted.
    auto* job = new ValueJob<data::RecordSet>(this);
    m_job = job;
    connect(job, &Job::finished, this, [this, job](const Status& status) {
        job->deleteLater();
        // A replaced job still finishes, but only the job still stored in m_job has its result
        // shown.
        if (job != m_job)
            return;
        m_job = nullptr;
        unsetCursor();
        if (!status || !job->value()) {
            // A successful status that carries no value is reported with a default Error; a failed
            // status reports the job's own error.
            queryFailed(status ? Error{} : status.error());
            return;
        }
        showRecordSet(std::move(*job->value()));
        m_grid->setFocus();
        emit queryFinished(true);
    });
    // The wait cursor is set only on this widget and is unset when the latest job finishes.
    setCursor(Qt::WaitCursor);
    // The job counts the rows and reads the first screen; the grid reads the windows after it
    // through the window's connection as they are shown, so a whole table never sits in memory.
    job->start([source = *m_jobSource, sql, later = std::weak_ptr<data::Database>(m_db)](
                   JobControl& control) -> Result<data::RecordSet> {
        auto db = source.open();
        if (!db)
            return std::unexpected(db.error());
        // Cancellation is checked after the connection opens, which may be slow, and before the
        // query starts.
        if (control.cancelled())
            return std::unexpected(jobCancelledError());
        return (*db)->queryWindowed(sql, later);
    });
}

void RecordSetGrid::queryFailed(const Error& error)
{
    showDatabaseError(m_messages, error, 1);
    emit queryFinished(false);
}

void RecordSetGrid::showRecordSet(data::RecordSet rs)
{
    // Remembers the current column so the cursor stays in the same column after a re-sort or a
    // repeated query.
    const int keepColumn = m_grid->currentIndex().isValid() ? m_grid->currentIndex().column() : 0;
    // The same columns again (a sort or a repeated search): the widths fitted before are kept
    // where the new rows' sample is narrower, so no column is cut short by re-ordering.
    QStringList columns;
    QList<int> widths;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        columns << columnName(c);
        widths << m_grid->columnWidth(c);
    }
    // Repaints are held off while the model is replaced and the columns are re-fitted.
    m_grid->setUpdatesEnabled(false);
    m_model->setRecordSet(std::move(rs));
    m_grid->resizeColumnsToContents();
    // Example: the old columns are [Zip, City] with widths 60 and 120, and the new sample fits
    // City at 90; the names match, so City keeps 120. If the names or the count differ, the new
    // fitted widths stand.
    bool sameColumns = columns.size() == m_model->columnCount();
    for (int c = 0; sameColumns && c < m_model->columnCount(); ++c)
        sameColumns = columns[c] == columnName(c);
    for (int c = 0; sameColumns && c < m_model->columnCount(); ++c)
        m_grid->setColumnWidth(c, std::max(m_grid->columnWidth(c), widths[c]));
    showSortIndicator();
    m_grid->setUpdatesEnabled(true);
    if (m_model->columnCount() > 0) {
        // Falls back to column 0 when the new result has fewer columns than the remembered index.
        const int column = keepColumn < m_model->columnCount() ? keepColumn : 0;
        m_syncing = true;
        // NoUpdate makes the cell current without selecting it, and m_syncing keeps the record set
        // from moving; syncGridToRecordSet then selects the record set's own row.
        m_grid->selectionModel()->setCurrentIndex(m_model->index(0, column), QItemSelectionModel::NoUpdate);
        m_syncing = false;
    }
    syncGridToRecordSet();
    emit moveComplete(m_model->recordSet().AbsolutePosition());
}

void RecordSetGrid::showSortIndicator()
{
    int column = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    if (const auto key = firstSortKey(orderClause)) {
        // A name that is not in the result gives a negative index, the same test hasField uses,
        // and so no indicator is shown.
        column = m_model->recordSet().fieldIndex(key->first);
        if (key->second)
            order = Qt::DescendingOrder;
    }
    QHeaderView* header = m_grid->horizontalHeader();
    // Returns early when nothing changes; the QSignalBlocker stops sortIndicatorChanged from
    // reaching the constructor's handler.
    if (header->sortIndicatorSection() == column && header->sortIndicatorOrder() == order)
        return;
    const QSignalBlocker quiet(header);
    header->setSortIndicator(column, order);
}

int RecordSetGrid::sortColumn() const
{
    // An index past the model's columns reads as -1; -1 itself passes through unchanged.
    return m_grid->horizontalHeader()->sortIndicatorSection() < m_model->columnCount()
               ? m_grid->horizontalHeader()->sortIndicatorSection()
               : -1;
}

void RecordSetGrid::syncGridToRecordSet()
{
    const data::RecordSet& rs = m_model->recordSet();
    // Before the first row or after the last there is no current row, so nothing stays selected.
    if (rs.bof() || rs.eof()) {
        m_grid->clearSelection();
        return;
    }
    const int row = rs.AbsolutePosition() - 1;
    int column = m_grid->currentIndex().column();
    if (column < 0 || column >= m_model->columnCount())
        column = 0;
    m_syncing = true;
    const QModelIndex index = m_model->index(row, column);
    // Rows selects the whole row, and ClearAndSelect drops any earlier selection.
    m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_grid->scrollTo(index);
    m_syncing = false;
    // The check comes after each sync, so a failed read of rows is shown for the move that caused
    // it.
    reportReadError();
}

void RecordSetGrid::reportReadError()
{
    // A window of rows read as the grid moves failed: the provider's text, as a move's error.
    data::RecordSet& rs = m_model->recordSet();
    if (!rs.isWindowed())
        return;
    // Reading a field of the current row makes sure its rows have been read, so a read error from
    // them is there to take.
    if (!rs.bof() && !rs.eof())
        (void)rs.value(0);
    if (const auto error = rs.takeReadError())
        m_messages.messageBox(error->description, kProductTitle, msgstyle::OkOnly);
}

void RecordSetGrid::beep()
{
    QApplication::beep();
    emit beeped();
}

void RecordSetGrid::moveFirst()
{
    data::RecordSet& rs = m_model->recordSet();
    // An empty result has no row to move to, and no moveComplete is emitted.
    if (rs.RecordCount() == 0)
        return;
    rs.MoveFirst();
    syncGridToRecordSet();
    emit moveComplete(rs.AbsolutePosition());
}

void RecordSetGrid::moveLast()
{
    data::RecordSet& rs = m_model->recordSet();
    if (rs.RecordCount() == 0)
        return;
    rs.MoveLast();
    syncGridToRecordSet();
    emit moveComplete(rs.AbsolutePosition());
}

void RecordSetGrid::moveNext()
{
    data::RecordSet& rs = m_model->recordSet();
    // Running past the last row beeps and steps back, so the last row stays current. An empty
    // result skips both the beep and the step back.
    if (!rs.eof())
        rs.MoveNext();
    if (rs.RecordCount() > 0 && rs.eof()) {
        beep();
        rs.MoveLast();
    }
    syncGridToRecordSet();
    emit moveComplete(rs.AbsolutePosition());
}

void RecordSetGrid::movePrevious()
{
    data::RecordSet& rs = m_model->recordSet();
    // Mirrors moveNext: running before the first row beeps and returns to the first row.
    if (!rs.bof())
        rs.MovePrevious();
    if (rs.RecordCount() > 0 && rs.bof()) {
        beep();
        rs.MoveFirst();
    }
    syncGridToRecordSet();
    emit moveComplete(rs.AbsolutePosition());
}

int RecordSetGrid::rowCount() const
{
    return m_model->rowCount();
}

bool RecordSetGrid::hasCurrentRow() const
{
    const data::RecordSet& rs = m_model->recordSet();
    return !rs.bof() && !rs.eof();
}

QString RecordSetGrid::currentText(const QString& field) const
{
    return data::FieldText(m_model->recordSet().value(field));
}

bool RecordSetGrid::hasField(const QString& field) const
{
    return m_model->recordSet().fieldIndex(field) >= 0;
}

QString RecordSetGrid::currentColumnName() const
{
    const int column = m_grid->currentIndex().isValid() ? m_grid->currentIndex().column() : 0;
    return columnName(column);
}

QString RecordSetGrid::columnName(int column) const
{
    const data::RecordSet& rs = m_model->recordSet();
    return column >= 0 && column < rs.fieldCount() ? rs.field(column).name : QString();
}

void RecordSetGrid::setCurrentRow(int row)
{
    data::RecordSet& rs = m_model->recordSet();
    // When the position is refused, nothing moves and no moveComplete is emitted.
    if (!rs.setAbsolutePosition(row + 1))
        return;
    syncGridToRecordSet();
    emit moveComplete(rs.AbsolutePosition());
}

bool RecordSetGrid::eventFilter(QObject* watched, QEvent* event)
{
    const bool onCells = watched == m_grid->viewport();
    const bool onHeader = watched == m_grid->horizontalHeader()->viewport();
    if (!onCells && !onHeader)
        return QWidget::eventFilter(watched, event);
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease &&
        event->type() != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::RightButton)
        return QWidget::eventFilter(watched, event);
    // The right button only opens the windows' menus; it neither selects nor sorts by itself.
    if (event->type() == QEvent::MouseButtonRelease) {
        const QPoint pos = mouse->position().toPoint();
        int row = -1;
        int column = -1;
        if (onCells) {
            row = m_grid->rowAt(pos.y());
            column = m_grid->columnAt(pos.x());
        } else {
            // A header has no rows, so row stays -1; logicalIndexAt gives -1 to the right of the
            // last column.
            column = m_grid->horizontalHeader()->logicalIndexAt(pos.x());
        }
        emit rightButtonUp(row, column, mouse->globalPosition().toPoint());
    }
    // Right-button press, release and double-click on either viewport are all consumed, and only
    // the release emits rightButtonUp.
    return true;
}

bool RecordSetGrid::navigateByKey(int key, bool ctrl)
{
    switch (key) {
    case Qt::Key_End:
        moveLast();
        return true;
    case Qt::Key_Home:
        moveFirst();
        return true;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        // PageUp and PageDown move a single row, like the arrow keys; with Ctrl they jump to the
        // first or last row.
        ctrl ? moveFirst() : movePrevious();
        return true;
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        ctrl ? moveLast() : moveNext();
        return true;
    default:
        return false;
    }
}

void RecordSetGrid::sortByCurrentColumn(const QString& descWord)
{
    // The new clause replaces any earlier order; after the rows are shown, the indicator follows
    // its first key.
    orderClause = data::orderByColumn(currentColumnName(), descWord);
    runQuery();
}

} // namespace vz::gui
