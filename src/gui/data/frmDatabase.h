#pragma once

#include "gui/app/ChildCommands.h"

#include "gui/app/ChildWindow.h"

#include <QWidget>

class QLabel;

namespace vz::gui {

struct AppContext;

class RecordSetGrid;

/// The table browser: one table or saved query of the master database (or the geography
/// database for "ShapeQry") in a read-only grid, loaded once on the first activation. A
/// double-click picks the row's ZIP code and runs the default ZIP action.
class frmDatabase : public QWidget, public EditCommands
{
    Q_OBJECT
    Q_PROPERTY(QString frmDbTableName MEMBER m_tableName)
    Q_PROPERTY(QString frmWhereClause MEMBER m_whereClause)
    Q_PROPERTY(QString frmDbName MEMBER m_dbName)
public:
    explicit frmDatabase(AppContext& context, QWidget* parent = nullptr);
    /// The registered factory: a new window from its opening arguments.
    static QWidget* create(AppContext& context, const QVariantMap& args);
    ~frmDatabase() override;

    bool fSortAsc() override;
    bool fSortDesc() override;

    /// The grid's query: base SQL followed by the order clause.
    QString querySql() const;
    /// Table shown; empty until the first activation.
    QString shownTable() const { return m_shownTable; }
    RecordSetGrid* dataGrid() const { return m_data; }
    /// The line above the grid that says the shipped data leaves the table empty; hidden otherwise.
    QLabel* emptyNote() const { return m_emptyNote; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppContext& m_ctx;
    void Activate();
    void gridDoubleClick();
    void gridRightButtonUp(int row, int column, const QPoint& globalPos);
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);
    void noteShippedEmptyTable();

    QString m_tableName;
    QString m_whereClause;
    QString m_dbName;
    QString m_shownTable;
    RecordSetGrid* m_data = nullptr;
    QLabel* m_emptyNote = nullptr;
    ChildFrame m_frame{this};
};

} // namespace vz::gui
