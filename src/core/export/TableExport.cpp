#include "core/export/TableExport.h"

#include "core/common/Cp1252.h"
#include "core/common/Formats.h"
#include "core/common/MessageSink.h"
#include "core/data/DatabaseSource.h"
#include "core/data/FieldInfo.h"
#include "core/data/Statement.h"
#include "core/data/Transaction.h"

#include <QDateTime>
#include <QSaveFile>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

namespace vz::exporting {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kWideField = 24;

/// Keeps a connection from writing while the guard lives and puts its earlier setting back.
class ReadOnlyGuard
{
public:
    explicit ReadOnlyGuard(data::Database& db) : m_db(db)
    {
        const auto was = m_db.query(QStringLiteral("PRAGMA query_only"));
        m_wasOn = was && was->RecordCount() > 0 && was->value(0, 0).toInt() != 0;
        if (!m_wasOn)
            m_set = m_db.exec(QStringLiteral("PRAGMA query_only = 1")).has_value();
    }
    ~ReadOnlyGuard()
    {
        if (m_set)
            (void)m_db.exec(QStringLiteral("PRAGMA query_only = 0"));
    }
    ReadOnlyGuard(const ReadOnlyGuard&) = delete;
    ReadOnlyGuard& operator=(const ReadOnlyGuard&) = delete;

private:
    data::Database& m_db;
    bool m_wasOn = false;
    bool m_set = false;
};

Result<data::Statement> prepareOnce(data::Database& db, const QByteArray& text)
{
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db.handle(), text.constData(), static_cast<int>(text.size()), &raw, &tail);
    data::Statement statement(raw);
    if (rc != SQLITE_OK)
        return std::unexpected(data::sqliteError(db.handle()));
    if (!statement)
        return fail(-SQLITE_MISUSE, QStringLiteral("The command text is empty."));
    // A second statement after the first would be left unrun: refuse the text as the data layer does.
    const char* end = text.constData() + text.size();
    while (tail && tail < end) {
        sqlite3_stmt* next = nullptr;
        const char* after = nullptr;
        if (sqlite3_prepare_v2(db.handle(), tail, static_cast<int>(end - tail), &next, &after) != SQLITE_OK || next) {
            sqlite3_finalize(next);
            return fail(-SQLITE_ERROR, QStringLiteral("Characters found after end of SQL statement."));
        }
        if (after == tail)
            break;
        tail = after;
    }
    return statement;
}

/// One statement of sql prepared on db for reading. A link table the text names is attached
/// first, as the data layer does for its own statements.
Result<data::Statement> prepareRead(data::Database& db, const QString& sql)
{
    if (!db.handle())
        return std::unexpected(connectionUnusableError());
    const QByteArray text = data::translateJetSql(sql).toUtf8();
    QStringList tried;
    for (;;) {
        auto prepared = prepareOnce(db, text);
        if (prepared)
            return prepared;
        static constexpr QLatin1String kNoTable("no such table: ");
        const QString& why = prepared.error().description;
        if (!why.startsWith(kNoTable))
            return prepared;
        QString name = why.mid(kNoTable.size()).trimmed();
        if (name.startsWith(QLatin1String("main."), Qt::CaseInsensitive))
            name = name.mid(5);
        if (tried.contains(name, Qt::CaseInsensitive))
            return prepared;
        tried << name;
        const auto linked = db.resolveLink(name);
        if (!linked)
            return std::unexpected(linked.error());
        if (!*linked)
            return prepared;
    }
}

/// How one column of the result is written.
struct Column
{
    data::FieldInfo info;
    bool declared = false; ///< an expression has no declared type: its values keep their storage class
    enum Form
    {
        SizedText,
        DateTime,
        Wide
    } fixedForm = Wide;
};

bool isAscii(const char* text, int size)
{
    for (int i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    }
    return true;
}

/// Appends a UTF-8 text as Windows-1252; answers the characters written.
qsizetype appendText(QByteArray& out, const char* text, int size)
{
    if (isAscii(text, size)) {
        out.append(text, size);
        return size;
    }
    const QByteArray bytes = cp1252::encode(QString::fromUtf8(text, size));
    out.append(bytes);
    return bytes.size();
}

void appendLatin(QByteArray& out, const QString& text)
{
    out.append(cp1252::encode(text));
}

void appendSpaces(QByteArray& out, qsizetype count)
{
    static constexpr char kSpaces[] = "                                                                ";
    constexpr qsizetype kRun = sizeof kSpaces - 1;
    for (; count > 0; count -= kRun)
        out.append(kSpaces, std::min(count, kRun));
}

/// The general form of a double. The shortest text that reads back as the value is that form
/// whenever it is positional and has at most 15 significant digits and at most 15 before the
/// point, which holds for nearly every stored number; the rest go the long way.
void appendDouble(QByteArray& out, double value)
{
    if (value == 0.0) {
        out += '0';
        return;
    }
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    if (res.ec == std::errc()) {
        int significant = 0;
        int beforePoint = 0;
        bool point = false;
        bool leading = true;
        bool plain = true;
        for (const char* c = buf; c < res.ptr && plain; ++c) {
            if (*c == '.') {
                point = true;
            } else if (*c >= '0' && *c <= '9') {
                leading = leading && *c == '0';
                if (!leading)
                    ++significant;
                if (!point)
                    ++beforePoint;
            } else if (*c != '-') {
                plain = false; // an exponent, or not a finite number
            }
        }
        if (plain && significant <= 15 && beforePoint <= 15) {
            out.append(buf, res.ptr - buf);
            return;
        }
    }
    appendLatin(out, fmt::general(value));
}

QString dateText(const char* text, int size)
{
    const QString stored = QString::fromUtf8(text, size);
    QDateTime when = QDateTime::fromString(stored, Qt::ISODate);
    if (!when.isValid())
        when = QDateTime(QDate::fromString(stored, Qt::ISODate), QTime(0, 0));
    if (!when.isValid())
        return stored;
    if (when.time() == QTime(0, 0))
        return fmt::shortDate(when.date());
    return fmt::dateTimeText(when);
}

/// Appends the general text form of a value that is not Null.
void appendValue(QByteArray& out, sqlite3_stmt* st, int i, int storage, const Column& c)
{
    const auto kind = c.info.kind;
    if (kind == data::FieldKind::Boolean) {
        out.append(sqlite3_column_int64(st, i) != 0 ? "True" : "False");
        return;
    }
    if (kind == data::FieldKind::Binary && storage == SQLITE_BLOB) {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st, i));
        out.append(QByteArray(p, sqlite3_column_bytes(st, i)).toHex().toUpper());
        return;
    }
    const bool numeric = kind == data::FieldKind::Numeric || !c.declared;
    if (numeric && storage == SQLITE_INTEGER) {
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, sqlite3_column_int64(st, i));
        out.append(buf, res.ptr - buf);
        return;
    }
    if (numeric && storage == SQLITE_FLOAT) {
        const double v = sqlite3_column_double(st, i);
        if (c.info.type == data::adtype::Single)
            appendLatin(out, fmt::generalSingle(v));
        else
            appendDouble(out, v);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    const int size = sqlite3_column_bytes(st, i);
    if (kind == data::FieldKind::DateTime) {
        appendLatin(out, dateText(text, size));
        return;
    }
    appendText(out, text, size);
}

/// Formats result rows into lines.
class LineWriter
{
public:
    LineWriter(sqlite3_stmt* st, ExportFileType type) : m_st(st), m_fixed(type == ExportFileType::Text)
    {
        const int n = sqlite3_column_count(st);
        for (int i = 0; i < n; ++i) {
            const char* decl = sqlite3_column_decltype(st, i);
            Column c;
            c.declared = decl != nullptr;
            c.info = data::FieldInfo::fromDeclaredType(QString::fromUtf8(sqlite3_column_name(st, i)),
                                                       c.declared ? QString::fromUtf8(decl) : QString());
            // A text of a defined size keeps it; an unsized text (a memo) is written as the
            // other fields are.
            if (c.info.kind == data::FieldKind::Text &&
                (c.info.type == data::adtype::VarWChar || c.info.type == data::adtype::WChar))
                c.fixedForm = Column::SizedText;
            else if (c.info.kind == data::FieldKind::DateTime)
                c.fixedForm = Column::DateTime;
            m_columns.push_back(std::move(c));
        }
    }

    QByteArray headingLine() const
    {
        QByteArray line;
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            if (i > 0)
                line += ',';
            appendQuoted(line, cp1252::encode(m_columns[i].info.name));
        }
        return line + "\r\n";
    }

    void appendRow(QByteArray& out)
    {
        const int n = static_cast<int>(m_columns.size());
        for (int i = 0; i < n; ++i) {
            if (m_fixed)
                appendFixed(out, i);
            else
                appendComma(out, i, i + 1 == n);
        }
        out += "\r\n";
    }

private:
    static void appendQuoted(QByteArray& out, QByteArrayView value)
    {
        // Doubling the quotes inside is what every CSV reader reads back; values without quotes
        // come out unchanged.
        out += '"';
        if (value.contains('"')) {
            for (char ch : value) {
                if (ch == '"')
                    out += '"';
                out += ch;
            }
        } else {
            out += value;
        }
        out += '"';
    }

    void appendComma(QByteArray& out, int i, bool last)
    {
        const Column& c = m_columns[static_cast<std::size_t>(i)];
        const int storage = sqlite3_column_type(m_st, i);
        // Texts go between quotes; an expression's numbers stay bare.
        const bool quoted = c.info.kind == data::FieldKind::Text &&
                            (c.declared || (storage != SQLITE_INTEGER && storage != SQLITE_FLOAT));
        if (storage == SQLITE_TEXT && quoted && (c.info.kind == data::FieldKind::Text)) {
            // The usual text: plain ASCII without quotes goes between its quotes as it is, in one append.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_st, i));
            const int size = sqlite3_column_bytes(m_st, i);
            if (isAscii(text, size) && !std::memchr(text, '"', static_cast<std::size_t>(size))) {
                const qsizetype at = out.size();
                out.resize(at + size + (last ? 2 : 3));
                char* to = out.data() + at;
                *to++ = '"';
                std::memcpy(to, text, static_cast<std::size_t>(size));
                to += size;
                *to++ = '"';
                if (!last)
                    *to = ',';
                return;
            }
        }
        if (storage != SQLITE_NULL) {
            if (quoted) {
                m_value.resize(0);
                appendValue(m_value, m_st, i, storage, c);
                appendQuoted(out, m_value);
            } else {
                appendValue(out, m_st, i, storage, c);
            }
        } else if (quoted) {
            out += "\"\"";
        }
        if (!last)
            out += ',';
    }

    void appendFixed(QByteArray& out, int i)
    {
        const Column& c = m_columns[static_cast<std::size_t>(i)];
        const int storage = sqlite3_column_type(m_st, i);
        const qsizetype width = c.fixedForm == Column::SizedText ? c.info.definedSize : kWideField;
        // A Null keeps the field's width as blanks, so the columns after it stay in place.
        if (storage == SQLITE_NULL) {
            appendSpaces(out, width);
            return;
        }
        m_value.resize(0); // keeps its room for the next value
        appendValue(m_value, m_st, i, storage, c);
        const qsizetype size = m_value.size();
        if (c.fixedForm == Column::Wide) {
            if (size >= width) {
                out.append(m_value.constData() + (size - width), width);
            } else {
                appendSpaces(out, width - size);
                out.append(m_value);
            }
        } else if (size >= width) {
            out.append(m_value.constData(), width);
        } else {
            out.append(m_value);
            appendSpaces(out, width - size);
        }
    }

    sqlite3_stmt* m_st;
    bool m_fixed;
    std::vector<Column> m_columns;
    QByteArray m_value;
};

/// The rows the prepared statement st of sql gives. The engine counts a query wrapped in
/// count(*) without producing its rows; a text that cannot be wrapped is stepped through.
Result<qint64> countRows(data::Database& db, const QString& sql, sqlite3_stmt* st)
{
    QString inner = data::translateJetSql(sql).trimmed();
    while (inner.endsWith(QLatin1Char(';')))
        inner = inner.chopped(1).trimmed();
    // The line end keeps a closing comment of the text from swallowing the parenthesis.
    const QByteArray wrapped = ("SELECT count(*) FROM (" + inner + QStringLiteral("\n)")).toUtf8();
    if (auto counter = prepareOnce(db, wrapped)) {
        if (sqlite3_step(counter->get()) == SQLITE_ROW)
            return sqlite3_column_int64(counter->get(), 0);
    }
    qint64 rows = 0;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        ++rows;
    if (rc != SQLITE_DONE)
        return std::unexpected(data::sqliteError(db.handle()));
    sqlite3_reset(st);
    return rows;
}

TableExportOutcome outcome(TableExportOutcome::Kind kind, Error error = {})
{
    TableExportOutcome out;
    out.kind = kind;
    out.error = std::move(error);
    return out;
}

} // namespace

TableExportOutcome writeTableExport(data::Database& db, const ExportRequest& request, const JobControl& control)
{
    QSaveFile file(request.fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return outcome(TableExportOutcome::FileError, Error{75, file.errorString()});

    TableExportOutcome out;
    const auto failed = [&](Error error) {
        file.cancelWriting();
        control.progress(QString());
        out.kind = TableExportOutcome::Failed;
        out.error = std::move(error);
        return out;
    };
    QByteArray block;
    constexpr qsizetype kBlockSize = 256 * 1024;
    block.reserve(kBlockSize + 4096);
    // Blocks go out whole or fail with their reason: the file's own buffer would report a disk
    // that fills part-way as "Unknown error".
    const auto flush = [&]() -> bool {
        const char* at = block.constData();
        qint64 left = block.size();
        while (left > 0) {
            const qint64 written = file.write(at, left);
            if (written <= 0)
                return false;
            at += written;
            left -= written;
        }
        block.resize(0);
        return true;
    };
    const auto writeError = [&] { return Error{75, file.errorString()}; };

    ReadOnlyGuard readOnly(db);
    // One read transaction: the count and the rows see the same data.
    auto reading = data::Transaction::begin(db);
    if (!reading)
        return failed(reading.error());
    auto statement = prepareRead(db, request.sql);
    if (!statement)
        return failed(statement.error());
    sqlite3_stmt* st = statement->get();

    const auto counted = countRows(db, request.sql, st);
    if (!counted)
        return failed(counted.error());
    out.rowCount = *counted;
    int rc = SQLITE_OK;

    LineWriter lines(st, request.fileType);
    if (request.fieldHeadings)
        block += lines.headingLine();
    if (out.rowCount == 0) {
        out.kind = TableExportOutcome::NoRecords;
    } else {
        const QString ofCount = QStringLiteral(" of ") + QString::number(out.rowCount);
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const qint64 n = ++out.rowsWritten;
            if (n % 100 == 0)
                control.progress(QString::number(n) + ofCount, n, out.rowCount);
            lines.appendRow(block);
            if (block.size() >= kBlockSize && !flush())
                return failed(writeError());
            if (control.cancelled()) {
                out.kind = TableExportOutcome::Cancelled;
                break;
            }
        }
        if (out.kind != TableExportOutcome::Cancelled && rc != SQLITE_DONE)
            return failed(data::sqliteError(db.handle()));
    }
    statement->finalize();
    if (!flush() || !file.commit())
        return failed(writeError());
    control.progress(QString());
    return out;
}

TableExportOutcome exportTable(const data::DatabaseSource& database, const ExportRequest& request,
                               const JobControl& control)
{
    auto db = database.open();
    if (!db)
        return outcome(TableExportOutcome::Failed, db.error());
    return writeTableExport(**db, request, control);
}

bool tellUser(const TableExportOutcome& outcome, const QString& fileName, MessageSink& messages)
{
    switch (outcome.kind) {
    case TableExportOutcome::Completed:
        messages.showMessage(QStringLiteral("Export completed successfully"), 1);
        return true;
    case TableExportOutcome::Cancelled:
        messages.showMessage(QStringLiteral("Export Terminated by User."), 1);
        break;
    case TableExportOutcome::NoRecords:
        messages.showMessage(QStringLiteral("No records found"), 1);
        break;
    case TableExportOutcome::FileError:
        messages.showMessage(QStringLiteral("Error opening file ") + fileName + kCrLf + outcome.error.description, 2);
        break;
    case TableExportOutcome::Failed:
        messages.showMessage(QStringLiteral("Error Detected") + kCrLf + QString::number(outcome.error.number) +
                                 QLatin1Char(' ') + outcome.error.description + kCrLf,
                             1);
        break;
    }
    return false;
}

Status testExportSql(data::Database& db, const QString& sql)
{
    ReadOnlyGuard readOnly(db);
    auto statement = prepareRead(db, sql);
    if (!statement)
        return std::unexpected(statement.error());
    const int rc = sqlite3_step(statement->get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return std::unexpected(data::sqliteError(db.handle()));
    return {};
}

QString testSqlErrorText(const Error& error)
{
    // The engine has no SQL states of its own: a fault in the statement's text reads as the
    // standard syntax-or-access class, anything else as a general error.
    const bool statementFault = error.number < 0 && ((-error.number) & 0xff) == SQLITE_ERROR;
    const QString state = statementFault ? QStringLiteral("42000") : QStringLiteral("HY000");
    return QStringLiteral("Error Detected") + kCrLf + QStringLiteral("      SQLState = ") + state + kCrLf +
           QStringLiteral("   NativeError = ") + QString::number(error.number) + kCrLf +
           QStringLiteral("   Description = ") + error.description + kCrLf;
}

} // namespace vz::exporting
