#pragma once

#include "core/common/Error.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>

namespace vz {
class MessageSink;
}
namespace vz::data {
class ColumnCatalog;
class Database;
} // namespace vz::data

/// The HTML template engine: "#KEYWORD#" fields of a template filled from one ZIP code's record.
namespace vz::reports {

/// The keywords that are always valid, in their fixed order.
const QStringList& ReservedKeywords();

/// Join flags of the six report tables; index 1 to 6 as in DataTableNames (index 0 unused).
using JoinFlags = std::array<bool, 7>;

/// Pairs the "#" signs of text (1st with 2nd, 3rd with 4th...), upper-cases every keyword in
/// place and returns the keywords in order of appearance, duplicates included. An unpaired last
/// "#" upper-cases the rest of the text and forms no keyword.
QStringList pairKeywords(QString& text);

/// "Select ZipPro.*[,[T].*...] From ..." joining the flagged tables 2-6 on ZipCode, in index order.
QString buildReportQuery(const JoinFlags& flags);

/// Replaces every "#keyword#" of text by replacement, searching again after what was put in.
void replaceKeyword(QString& text, const QString& keyword, const QString& replacement);

/// What a field shows in a report: decoded TIMEZONE, CLASSIFICATION and FACILITYCODE; "&nbsp"
/// for a null; otherwise the general text form (dates in the short date form).
QString fieldDisplayText(const QString& upperName, const QVariant& value);

/// Reads a template as the engine does: 8-bit text, every line followed by CR LF. Empty when
/// the file cannot be read.
QString readTemplate(const QString& path);

/// What one GenerateReport run needs besides the connection and catalogue.
struct ReportRequest
{
    QString zip;
    QString templateName; ///< file name inside templates/
    QString appFolder;    ///< with trailing "/"
    QDate today = QDate::currentDate();
    /// Called once the keywords are accepted and the slow part begins (busy pointer).
    std::function<void()> onBusy;
};

struct ReportOutcome
{
    enum Kind
    {
        NoTemplate,
        Cancelled,
        NoRecord,
        DatabaseError,
        WriteError,
        Written
    };
    Kind kind = NoTemplate;
    QString query;    ///< the full query text, once built
    QString text;     ///< the filled report text (with its final CR LF), once filled
    QString filePath; ///< the report file written in Reports/
    Error error;
};

/// Produces the report text for request.zip from the template and writes it to a new
/// "vell*.tmp" file in the application folder's Reports/. Asks messages about invalid keywords
/// (OK goes on, Cancel abandons) and shows the no-record and database error warnings. Nothing is
/// written unless the outcome is Written.
ReportOutcome GenerateReport(const ReportRequest& request, data::Database* db, const data::ColumnCatalog& catalog,
                             MessageSink& messages);

/// Like GenerateReport but from template text and without writing a file: the text is in the
/// outcome (kind Written, empty filePath).
ReportOutcome fillReportText(QString templateText, const ReportRequest& request, data::Database* db,
                             const data::ColumnCatalog& catalog, MessageSink& messages);

} // namespace vz::reports
