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

namespace vz::data {
class RecordSet;
}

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
/// column the definition names is missing from tables.
Result<std::vector<ReportRow>> buildReportRows(const ReportDefinition& def, const ReportTables& tables,
                                               const std::optional<SelectionFilter>& filter);

/// Lines per page for the orientation: the grid the pages are laid out on.
int linesPerPage(bool landscape);

/// Lays the rows out on pages: page header, title (first page), column headings, group headers
/// (repeated with "(continued)" on a new page), details, group footers, report footer, page
/// footer on the last line. A group header never ends a page.
ReportDocument paginate(const ReportDefinition& def, const std::vector<ReportRow>& rows, int linesPerPage,
                        const QDate& date);

} // namespace vz::reports
