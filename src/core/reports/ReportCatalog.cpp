/*
 * Lists the reports found on disk: standard definitions under Reports and HTML templates under
 * templates, both inside an application folder whose path must already end in a separator, since
 * names are joined to it by plain concatenation. buildReportList reads each template through
 * readTemplate only to pull out its title, so listing costs one file read per custom report.
 */
#include "core/reports/ReportCatalog.h"

#include "core/reports/ReportGenerator.h"

#include <QDir>

namespace vz::reports {

namespace {

QStringList listFiles(const QString& folder, const QString& pattern)
{
    // The names are matched without regard to case, as the desktop the files come from does.
    return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

} // namespace

QStringList ListStandardReports(const QString& appFolder)
{
    return listFiles(appFolder + QStringLiteral("Reports"), QStringLiteral("*.rpt"));
}

QStringList ListCustomReports(const QString& appFolder)
{
    return listFiles(appFolder + QStringLiteral("templates"), QStringLiteral("*.htm"));
}

QString templateTitle(const QString& text)
{
    const QLatin1StringView open("<TITLE>");
    const qsizetype start = text.indexOf(open, 0, Qt::CaseInsensitive);
    const qsizetype end = text.indexOf(QLatin1StringView("</TITLE>"), 0, Qt::CaseInsensitive);
    // A closing tag placed before the opening one, as in "</TITLE> x <TITLE>", gives an empty
    // title rather than a negative length; "<TITLE></TITLE>" also gives an empty title.
    if (start < 0 || end < 0 || end < start + open.size())
        return {};
    return text.mid(start + open.size(), end - start - open.size());
}

QString reportName(const QString& fileName)
{
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    // A name that begins with "." gives an empty name.
    return dot < 0 ? fileName : fileName.left(dot);
}

std::vector<ReportListEntry> buildReportList(const QString& appFolder)
{
    std::vector<ReportListEntry> rows;
    for (const QString& file : ListStandardReports(appFolder)) {
        const QString name = reportName(file);
        rows.push_back({name, QStringLiteral("Std"), name});
    }
    for (const QString& file : ListCustomReports(appFolder)) {
        // readTemplate answers an empty text for a file it cannot open, and templateTitle of that
        // is empty.
        const QString text = readTemplate(appFolder + QStringLiteral("templates/") + file);
        rows.push_back({reportName(file), QStringLiteral("Cust"), templateTitle(text)});
    }
    return rows;
}

} // namespace vz::reports
