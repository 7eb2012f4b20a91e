#pragma once

#include "core/common/Job.h"
#include "core/data/Database.h"
#include "core/data/DatabaseSource.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QTableView;
class QToolButton;

namespace vz {
class MessageSink;
}

namespace vz::data {
class RecordSetModel;
}

namespace vz::gui {

/// The read-only data grid of the finder and the table browser with its status strip
/// (cmdFirst, cmdPrevious, lblStatus, cmdNext, cmdLast). It keeps the window's connection, base
/// SQL and order clause, runs the query and keeps the result set's current row and the grid's
/// current cell in step. With a job source its queries run on a job, reading through a
/// connection of their own, so that a whole table loads while the window stays responsive.
class RecordSetGrid : public QWidget
{
    Q_OBJECT
public:
    /// Database errors of the grid's own queries go to messages.
    explicit RecordSetGrid(MessageSink& messages, QWidget* parent = nullptr);

    QTableView* grid() const { return m_grid; }
    QLabel* statusLabel() const { return m_lblStatus; }
    data::RecordSetModel* model() const { return m_model; }

    void setConnection(data::DatabasePtr db) { m_db = std::move(db); }
    data::DatabasePtr connection() const { return m_db; }
    /// Releases the connection; the rows already read stay shown.
    void releaseConnection() { m_db.reset(); }
    /// Where runQuery() opens a connection of its own for each query, run on a job; none: the
    /// queries run at once on the window's connection (the finder's small searches). A job's
    /// query runs only while the window's connection is open.
    void setJobSource(std::optional<data::DatabaseSource> source) { m_jobSource = std::move(source); }
    /// Whether a query runs on a job now.
    bool queryRunning() const { return m_job != nullptr; }

    QString baseSql;
    QString orderClause;

    /// Opens baseSql + orderClause and shows it. On an error the "Database Error " message is
    /// shown and the previous rows stay. With a job source it answers at once and the rows (or
    /// the message) follow; a query started meanwhile replaces the running one. queryFinished()
    /// tells the end either way.
    void runQuery();
    /// Opens sql and shows it; errors are returned, not shown.
    Status open(const QString& sql);

    /// Navigation; each reports the move through moveComplete. Next and previous beep and stay on
    /// the last or first row when they run off the end.
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();

    int rowCount() const;
    bool hasCurrentRow() const;
    /// A field of the current row as text; empty when there is no current row or no such field.
    QString currentText(const QString& field) const;
    /// Whether the result has a field of that name.
    bool hasField(const QString& field) const;
    /// Field name of the grid's current column (the first when none is current).
    QString currentColumnName() const;
    /// The grid's keys: End last row, Home first, Up/PgUp previous (with Ctrl the first),
    /// Down/PgDn next (with Ctrl the last). Answers whether the key was one of them.
    bool navigateByKey(int key, bool ctrl);
    /// Re-runs the query ordered by the current column; descWord "Desc" or "desc" sorts down.
    void sortByCurrentColumn(const QString& descWord = {});
    /// Field name of a column, empty when out of range.
    QString columnName(int column) const;
    /// Makes a 0-based row current.
    void setCurrentRow(int row);
    /// The column the shown rows are ordered by (the order clause's first key), -1 for none;
    /// the header's sort indicator marks it.
    int sortColumn() const;

signals:
    /// The result set's current row changed: its 1-based position, 0 when on no row.
    void moveComplete(int position);
    /// The system beep sounded at an end of the rows.
    void beeped();
    /// The right button was released over the grid or its column headers. row is -1 when the
    /// pointer is not on a data row; column is -1 right of the last column.
    void rightButtonUp(int row, int column, const QPoint& globalPos);
    /// A data row was double-clicked (it is the current row by then).
    void rowDoubleClicked();
    /// A query of runQuery() has ended: its rows shown (ok), or its error message shown.
    void queryFinished(bool ok);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MessageSink& m_messages;
    void startQueryJob(const QString& sql);
    void queryFailed(const Error& error);
    void showRecordSet(data::RecordSet rs);
    void syncGridToRecordSet();
    void reportReadError();
    void showSortIndicator();
    void beep();

    QTableView* m_grid = nullptr;
    data::RecordSetModel* m_model = nullptr;
    QLabel* m_lblStatus = nullptr;
    data::DatabasePtr m_db;
    std::optional<data::DatabaseSource> m_jobSource;
    QPointer<ValueJob<data::RecordSet>> m_job;
    bool m_syncing = false;
};

} // namespace vz::gui
