#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

/// The reports that exist: report definitions in Reports/ and HTML templates in templates/,
/// read from the disk each time they are asked for.
namespace vz::reports {

/// Bare file names of Reports/*.rpt under the application folder (with trailing "/"), by name.
QStringList ListStandardReports(const QString& appFolder);
/// Bare file names of templates/*.htm under the application folder, by name.
QStringList ListCustomReports(const QString& appFolder);

/// The text between the first "<TITLE>" and the first "</TITLE>", tags found without regard to
/// case; empty when a tag is missing or the closing tag comes first.
QString templateTitle(const QString& text);

/// A file name up to its first "." ("a.b.htm" -> "a").
QString reportName(const QString& fileName);

/// One row of the report list.
struct ReportListEntry
{
    QString name;  ///< file name up to its first "."
    QString type;  ///< "Std" or "Cust"
    QString title; ///< the name again for a standard report; the template's title for a custom one
};

/// Standard reports first, then custom reports, each template read for its title (a template
/// that cannot be read has an empty title).
std::vector<ReportListEntry> buildReportList(const QString& appFolder);

} // namespace vz::reports
