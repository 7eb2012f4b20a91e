#pragma once

#include "core/reports/ReportDefinition.h"
#include "core/reports/StateSelection.h"
#include "core/common/Error.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace vz {
class JobControl;
}
namespace vz::data {
class Database;
class RecordSet;
struct DatabaseSource;
} // namespace vz::data

namespace vz::reports {

/// One report row: the column texts and, for a grouped report, its group.
struct ReportRow
{
    QStringList cells;
    QString groupValue;
    QString groupHeader; ///< the group header with its placeholders filled from this row
};

/// One printed line of a page.
struct ReportLine
{
    enum Kind
    {
        PageHeader,
        Title,
        Headings,
        GroupHeader,
        Detail,
        GroupFooter,
        ReportFooter,
        PageFooter,
        Blank
    };
    Kind kind = Blank;
    QString text;      ///< for every kind but Headings and Detail
    QStringList cells; ///< Headings and Detail
};

struct ReportPage
{
    int number = 1;
    std::vector<ReportLine> lines;
};

/// A laid-out report: pages of lines on a grid of linesPerPage lines, columns measured in
/// average characters. The viewer and the printer draw the same pages.
struct ReportDocument
{
    QString title;
    std::vector<ReportColumn> columns;
    bool landscape = false;
    int linesPerPage = 60;
    int rowCount = 0;
    std::vector<ReportPage> pages;

    /// Width of all columns with one character between them.
    int totalWidth() const;
};

/// Record sets by table name, in the order the report handles its tables.
using ReportTables = std::vector<std::pair<QString, const data::RecordSet*>>;

/// The report's rows: the driving table's rows with their looked-up rows, limited by filter,
/// made distinct, sorted (by the group first) and with their group texts. Fails when a table or
/// column the definition names is missing from tables, and with jobCancelledError() when control
/// (if given) is cancelled meanwhile.
Result<std::vector<ReportRow>> buildReportRows(const ReportDefinition& def, const ReportTables& tables,
                                               const std::optional<SelectionFilter>& filter,
                                               const JobControl* control = nullptr);

/// Lines per page for the orientation: the grid the pages are laid out on.
int linesPerPage(bool landscape);

/// Lays the rows out on pages: page header, title (first page), column headings, group headers
/// (repeated with "(continued)" on a new page), details, group footers, report footer, page
/// footer on the last line. A group header never ends a page.
ReportDocument paginate(const ReportDefinition& def, const std::vector<ReportRow>& rows, int linesPerPage,
                        const QDate& date);

/// How building a standard report for the viewer ended.
struct ReportBuildOutcome
{
    enum Kind
    {
        Built,
        NoDatabase,      ///< the connection did not open
        TableUnreadable, ///< a table of the definition could not be read
        BuildFailed,     ///< the definition does not fit the tables
        Cancelled,
    };
    Kind kind = Built;
    ReportDocument document;
    /// The record selection formula applied ("{ZipPro.State} in ['CA', 'NV']"); empty for none.
    QString formula;
    /// What the user is told when the report was not built (not for Cancelled).
    QString message;
};

/// Builds a standard report as the viewer shows it: reads every table of def from db, limits
/// the records to stateList through the state column of the last table (a table without one
/// is shown unlimited), builds the rows and lays them out on pages dated date. reportName names
/// the report in the messages. Stops between steps, and within the rows, at control's cancel.
ReportBuildOutcome buildStandardReport(const ReportDefinition& def, const QString& reportName,
                                       const QString& stateList, data::Database& db, const QDate& date,
                                       const JobControl& control);

/// The same on a connection of its own from database, as a job runs it.
ReportBuildOutcome buildStandardReport(const ReportDefinition& def, const QString& reportName,
                                       const QString& stateList, const data::DatabaseSource& database,
                                       const QDate& date, const JobControl& control);

} // namespace vz::reports
