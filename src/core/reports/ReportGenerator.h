#pragma once

#include "core/common/Error.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QHash>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vz {
class JobControl;
class MessageSink;
} // namespace vz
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

/// The positions of the two "#" of each paired keyword, in order.
using KeywordSpots = std::vector<std::pair<qsizetype, qsizetype>>;

/// pairKeywords() that also answers where each keyword stands.
KeywordSpots pairKeywordSpots(QString& text);

/// text with every paired keyword that has a value in values (by its upper-case name) put in,
/// in one pass; keywords without a value stay as they are. Values are put in as given, so a
/// value never fills in again. Stops with an empty text at control's cancel (when given).
QString fillKeywords(const QString& text, const KeywordSpots& spots, const QHash<QString, QString>& values,
                     const JobControl* control = nullptr);

/// Text as HTML shows it literally: "&", "<", ">", '"' and "'" written as references.
QString htmlEscaped(QStringView text);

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

/// A template read and its keywords checked: what the slow part of a report needs.
struct ReportPlan
{
    QString text; ///< the template with its keywords upper-cased
    KeywordSpots spots;
    QString query; ///< the full query text
};

/// The first step, on the GUI thread: pairs the keywords of text and asks about each invalid
/// one (OK goes on, Cancel abandons). Empty, with out's kind NoTemplate or Cancelled, when
/// there is nothing to produce.
std::optional<ReportPlan> planReport(QString text, const ReportRequest& request, const data::ColumnCatalog& catalog,
                                     MessageSink& messages, ReportOutcome& out);

/// The second step, on any thread and without messages: runs the query on db, fills the first
/// record in and, when writeFile, writes the report to a new "vell*.tmp" file in Reports/.
/// Stops at control's cancel (kind Cancelled, nothing written).
ReportOutcome produceReport(const ReportPlan& plan, const ReportRequest& request, data::Database* db,
                            const JobControl& control, bool writeFile);

/// The last step: the warnings for a report that found no record, met a database error or
/// could not be written (the file's name and the system's reason).
void tellUser(const ReportOutcome& outcome, const ReportRequest& request, MessageSink& messages);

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
