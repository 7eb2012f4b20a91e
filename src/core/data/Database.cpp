/*
 * Wraps one SQLite connection for a program whose SQL and data follow Jet habits. It opens files,
 * caches prepared statements by their text, and converts values both ways by each field's declared
 * kind. It serves results either whole or as row windows read on demand. Tables recorded in
 * main.MSysLinks are resolved lazily: when preparing fails with "no such table", the recorded file
 * is attached under a fresh schema and a temp view of the local name is made over the remote
 * table. Dropping any link clears the statement cache. dataMark and unchanged combine file stat
 * data, change counts and data_version to tell whether the data moved.
 */
#include "core/data/Database.h"

#include "core/data/Transaction.h"

#include <QDateTime>
#include <QFileInfo>
#include <QUrl>

#include <sys/stat.h>
#include <time.h>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace vz::data {
namespace {

// When the cache holds this many statements, statementFor empties it entirely rather than evicting
// one, so the 65th distinct text starts from an empty cache.
constexpr int kCacheLimit = 64;

// Converts column i of the current row by the field's kind first and its storage class second; a
// stored NULL always comes back as an invalid QVariant, whatever the kind.
QVariant columnValue(sqlite3_stmt* st, int i, const FieldInfo& f)
{
    const int storage = sqlite3_column_type(st, i);
    if (storage == SQLITE_NULL)
        return {};
    switch (f.kind) {
    case FieldKind::Boolean:
        return QVariant(sqlite3_column_int64(st, i) != 0);
    case FieldKind::Numeric:
        if (f.type == adtype::Integer || f.type == adtype::SmallInt) {
            if (storage == SQLITE_INTEGER) {
                const qint64 v = sqlite3_column_int64(st, i);
                // A value that fits 32 bits comes back as int and anything wider as qlonglong, so
                // 70000 is an int and 5000000000 a qlonglong.
                if (v >= INT32_MIN && v <= INT32_MAX)
                    return QVariant(static_cast<int>(v));
                return QVariant(static_cast<qlonglong>(v));
            }
        }
        if (f.type == adtype::BigInt && storage == SQLITE_INTEGER)
            return QVariant(static_cast<qlonglong>(sqlite3_column_int64(st, i)));
        // Text stored in a numeric column falls through to the text branch and is returned as that
        // text instead of being coerced to a number.
        if (storage == SQLITE_TEXT)
            break;
        // Single becomes float; every other numeric type, and an integer type stored as a float,
        // becomes double.
        if (f.type == adtype::Single)
            return QVariant(static_cast<float>(sqlite3_column_double(st, i)));
        return QVariant(sqlite3_column_double(st, i));
    case FieldKind::DateTime: {
        // A full ISO date-time is tried first, then a bare ISO date read as midnight; text that is
        // neither is returned unchanged.
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
        if (dt.isValid())
            return dt;
        return text;
    }
    case FieldKind::Binary: {
        // The blob pointer is taken before the byte count, the order SQLite asks for so that the
        // count matches the returned buffer.
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st, i));
        return QByteArray(p, sqlite3_column_bytes(st, i));
    }
    case FieldKind::Text:
        break;
    }
    // Reached by Text fields and by numeric fields whose stored class is text.
    if (f.declaredType.isEmpty()) {
        // Expressions carry no declared type: keep the stored class.
        if (storage == SQLITE_INTEGER)
            return QVariant(static_cast<qlonglong>(sqlite3_column_int64(st, i)));
        if (storage == SQLITE_FLOAT)
            return QVariant(sqlite3_column_double(st, i));
    }
    // The length comes from sqlite3_column_bytes, so the text is taken whole in its UTF-8 bytes
    // rather than stopping at the first NUL.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return QString::fromUtf8(text, sqlite3_column_bytes(st, i));
}

// An invalid or null QVariant binds SQL NULL. Integral types bind as 64-bit integers, floating
// types as doubles and byte arrays as blobs. Anything else binds as the UTF-8 of toString().
// SQLITE_TRANSIENT makes the engine copy the bytes, because the QByteArray temporaries die when
// this returns.
void bindValue(sqlite3_stmt* st, int i, const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        sqlite3_bind_int(st, i, v.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        sqlite3_bind_int64(st, i, v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, i, v.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray u = v.toString().toUtf8();
        sqlite3_bind_text(st, i, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
    }
    }
}

// The six ASCII blank characters; no other byte counts as space in the Jet rewrite.
bool isSqlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Any byte from 0x80 up counts as a word character, so a UTF-8 letter right after "from" keeps the
// word from matching.
bool isWordChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/// Drops the "*" of a Jet "Delete * From" at pos, the start of a statement.
void removeJetDeleteStar(QByteArray& text, qsizetype pos)
{
    const qsizetype n = text.size();
    const char* s = text.constData();
    qsizetype i = pos;
    auto skipSpace = [&] {
        const qsizetype from = i;
        while (i < n && isSqlSpace(s[i]))
            ++i;
        return i > from;
    };
    auto word = [&](const char* w, qsizetype len) {
        if (n - i < len || qstrnicmp(s + i, w, len) != 0)
            return false;
        i += len;
        return true;
    };
    // Example: in "Delete * From T" the star is at 7 and "From" at 9, so two bytes go and the text
    // becomes "Delete From T"; the blank before the star stays.
    skipSpace();
    // At least one blank is required between "delete" and the star, and another after the star, so
    // "Delete*From T" is left as written.
    if (!word("delete", 6) || !skipSpace() || i >= n || s[i] != '*')
        return;
    const qsizetype star = i++;
    if (!skipSpace())
        return;
    const qsizetype from = i;
    // "from" must end its word, so "Delete * FromX" is not rewritten.
    if (!word("from", 4) || (i < n && isWordChar(s[i])))
        return;
    text.remove(star, from - star);
}

/// Whether the rest of a text after its first statement holds another statement (anything but
/// blanks, semicolons and comments).
bool holdsAnotherStatement(sqlite3* db, const char* tail, const char* end)
{
    // A rest that fails to compile counts as another statement. A rest of only comments prepares
    // to a null statement and answers false. Finalizing a null statement does nothing.
    while (tail < end && (isSqlSpace(*tail) || *tail == ';'))
        ++tail;
    if (tail >= end)
        return false;
    sqlite3_stmt* next = nullptr;
    const int rc = sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &next, nullptr);
    const bool another = rc != SQLITE_OK || next != nullptr;
    sqlite3_finalize(next);
    return another;
}

/// Binds params to ?1, ?2...; a count that does not match the text's parameters would silently
/// compare with Null or drop a value, so it fails instead.
Status bindAll(sqlite3_stmt* s, const QVariantList& params)
{
    // Reset and clear first, so a statement reused from the cache neither resumes an old step nor
    // keeps values from the previous call. The count is the highest parameter index, so a text "a
    // = ?1 OR b = ?1" takes exactly one value.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    const int wanted = sqlite3_bind_parameter_count(s);
    if (params.size() != wanted)
        return fail(-SQLITE_RANGE,
                    QStringLiteral("The statement takes %1 parameters, not %2.").arg(wanted).arg(params.size()));
    for (int i = 0; i < wanted; ++i)
        bindValue(s, i + 1, params[i]);
    return {};
}

Error closedError()
{
    return Error{-SQLITE_MISUSE, QStringLiteral("The connection is closed.")};
}

} // namespace

QString translateJetSql(const QString& sql)
{
    // Only the Delete star at the very start of the text is rewritten; exec rewrites each
    // statement of a longer text at its own start.
    QByteArray text = sql.toUtf8();
    removeJetDeleteStar(text, 0);
    return QString::fromUtf8(text);
}

Error sqliteError(sqlite3* db)
{
    // A null handle from sqlite3_open_v2 means the engine could not allocate one. Error numbers
    // are the negated extended codes.
    if (!db)
        return Error{-SQLITE_NOMEM, QStringLiteral("out of memory")};
    return Error{-sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db))};
}

QString quoteIdentifier(const QString& name)
{
    // Square brackets unless the name holds "]". Then backticks are used with any backtick
    // doubled, so "x`y]" becomes `x``y]`.
    if (!name.contains(QLatin1Char(']')))
        return QLatin1Char('[') + name + QLatin1Char(']');
    QString n = name;
    n.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + n + QLatin1Char('`');
}

Database::Database(sqlite3* db, QString path) : m_db(db), m_path(std::move(path)) {}

Database::~Database()
{
    close();
}

void Database::close()
{
    // Statements are released before the handle, because sqlite3_close_v2 would otherwise keep the
    // connection alive until they were finalized. A second call finds m_db null and only clears
    // the empty members.
    m_kept.clear();
    m_cache.clear();
    m_dataVersion.finalize();
    m_links.clear();
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

Result<std::shared_ptr<Database>> Database::openFile(const QString& path, int flags, bool immutable)
{
    // An absolute name never reads as a "file:" URI; URIs are on so that links attach without
    // creating a missing file.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // An immutable open goes through a URI whose path is percent-encoded with "/" kept, so
    // "/data/a b.db" becomes "file:/data/a%20b.db?immutable=1"; the engine then takes no locks and
    // does not look for changes.
    const QByteArray name = immutable ? "file:" + QFile::encodeName(absolute).toPercentEncoding("/") + "?immutable=1"
                                      : QFile::encodeName(absolute);
    sqlite3* db = nullptr;
    // NOMUTEX leaves the connection unserialized by the engine, so it must be used from one thread
    // at a time. On failure the engine may still return a handle; its message is read before it is
    // closed.
    if (sqlite3_open_v2(name.constData(), &db, flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        Error e = sqliteError(db);
        sqlite3_close_v2(db);
        return std::unexpected(e);
    }
    // Extended codes keep errors precise. Lock waits retry for up to five seconds before failing
    // with a busy error.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    return std::shared_ptr<Database>(new Database(db, absolute));
}

Result<std::shared_ptr<Database>> Database::open(const QString& path, Mode mode)
{
    // A blank path or one that is not a regular file is refused before the engine sees it, with a
    // plain "could not find" message.
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile())
        return fail(-SQLITE_CANTOPEN, QStringLiteral("Could not find file '%1'.").arg(path));
    auto db = openFile(path, mode == Mode::ReadWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY,
                       mode == Mode::Immutable);
    // The engine reads the file lazily, so a non-database file opens fine and fails only here. The
    // failing shared pointer then closes its handle as it goes out of scope.
    if (!db)
        return db;
    // Reading the schema is what tells a database from any other file.
    if (sqlite3_exec((*db)->m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        return std::unexpected((*db)->engineError());
    return db;
}

Result<std::shared_ptr<Database>> Database::create(const QString& path)
{
    // Creates the file if missing and otherwise opens it as it is. Unlike open, this does no
    // schema check.
    return openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void Database::setBusyTimeout(int milliseconds)
{
    if (m_db)
        sqlite3_busy_timeout(m_db, milliseconds);
}

bool Database::inTransaction() const
{
    // Autocommit is off exactly while an explicit transaction is open.
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

Error Database::engineError() const
{
    return m_db ? sqliteError(m_db) : closedError();
}

Error Database::lastError() const
{
    return engineError();
}

void Database::clearStatementCache()
{
    m_cache.clear();
}

// Keys are lower-case local names; keys with no resolved link are ignored. The rising clock stamp
// is what attachLink uses to choose the link to evict.
void Database::touchLinks(const QStringList& links)
{
    for (const QString& key : links) {
        if (auto it = m_links.find(key); it != m_links.end())
            it->lastUse = ++m_useClock;
    }
}

QStringList Database::linksNamedIn(QStringView text) const
{
    // A link is a temporary view, which only the statement's own text can name (a view of the
    // file itself cannot see it). A name that merely contains a link's name only costs a check.
    QStringList links;
    for (auto it = m_links.cbegin(); it != m_links.cend(); ++it) {
        if (text.contains(it.key(), Qt::CaseInsensitive))
            links.append(it.key());
    }
    return links;
}

Result<Database::CachedStatement> Database::prepareOne(const QString& sql)
{
    // The statement is wrapped before rc is checked, so it is finalized on every early return.
    // PERSISTENT tells the engine the statement will live long in the cache.
    QByteArray text = sql.toUtf8();
    removeJetDeleteStar(text, 0);
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, text.constData(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT,
                                      &raw, &tail);
    CachedStatement prepared{Statement(raw), {}};
    if (rc != SQLITE_OK)
        return std::unexpected(engineError());
    // A successful prepare with no statement means the text was empty or held only blanks and
    // comments.
    if (!prepared.statement)
        return fail(-SQLITE_MISUSE, QStringLiteral("The command text is empty."));
    // Running only the first of two statements would be a silent half-done; refuse the text.
    if (holdsAnotherStatement(m_db, tail, text.constData() + text.size()))
        return fail(-SQLITE_ERROR, QStringLiteral("Characters found after end of SQL statement."));
    // Links are looked up in the original text, so a later change to one of them is noticed on
    // each statementFor.
    prepared.links = linksNamedIn(sql);
    return prepared;
}

Result<Database::CachedStatement*> Database::statementFor(const QString& sql)
{
    if (!m_db)
        return std::unexpected(closedError());
    // The cache is keyed by exact text, so two texts that differ only in spacing are prepared and
    // kept separately.
    auto it = m_cache.find(sql);
    // Only a statement that reads a link asks whether links changed: a lookup that reads none
    // would pay one more engine call each time.
    if (it == m_cache.end() || !it->second.links.isEmpty()) {
        refreshLinks();
        it = m_cache.find(sql);
    }
    if (it != m_cache.end()) {
        touchLinks(it->second.links);
        return &it->second;
    }
    QStringList tried;
    // Each failure naming a missing link attaches that link and prepares again. Example: a text
    // reading two unattached links prepares three times. A name already tried stops the loop with
    // the engine's error.
    for (;;) {
        auto prepared = prepareOne(sql);
        if (prepared) {
            // The pointer returned below stays valid only until the cache is next cleared, either
            // here or by a dropped link.
            if (m_cache.size() >= kCacheLimit)
                clearStatementCache();
            touchLinks(prepared->links);
            auto added = m_cache.insert_or_assign(sql, std::move(*prepared));
            return &added.first->second;
        }
        // An error means a link could not be attached. False means the failure is no link problem
        // and the prepare's own error is returned. True means a link was attached and the loop
        // prepares again.
        auto resolved = resolveMissingTable(prepared.error(), tried);
        if (!resolved)
            return std::unexpected(resolved.error());
        if (!*resolved)
            return std::unexpected(prepared.error());
    }
}

Result<bool> Database::resolveMissingTable(const Error& error, QStringList& tried)
{
    // Relies on the engine's message text. Example: "no such table: main.Zips" yields "Zips".
    static constexpr QLatin1String prefix("no such table: ");
    if (!error.description.startsWith(prefix))
        return false;
    QString name = error.description.mid(prefix.size()).trimmed();
    if (name.startsWith(QLatin1String("main."), Qt::CaseInsensitive))
        name = name.mid(5);
    // A name attached for this statement already that is still missing is no link problem.
    if (tried.contains(name, Qt::CaseInsensitive))
        return false;
    // tried is passed as the keep list, so links attached earlier for this same statement are not
    // evicted to make room.
    auto attached = attachLink(name, tried);
    if (attached && *attached)
        tried << name;
    return attached;
}

std::vector<FieldInfo> Database::fieldsOf(sqlite3_stmt* s)
{
    // m_typeCache maps declared type text to a parsed FieldInfo. Expression columns share the
    // entry for the empty declared type, and only the name is set per column.
    const int n = sqlite3_column_count(s);
    std::vector<FieldInfo> fields;
    fields.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const char* decl = sqlite3_column_decltype(s, i);
        const QString declared = decl ? QString::fromUtf8(decl) : QString();
        // Reading a declared type is a parse; the few types of a schema are read once.
        auto known = m_typeCache.constFind(declared);
        if (known == m_typeCache.cend())
            known = m_typeCache.insert(declared, FieldInfo::fromDeclaredType(QString(), declared));
        FieldInfo f = known.value();
        f.name = QString::fromUtf8(sqlite3_column_name(s, i));
        fields.push_back(std::move(f));
    }
    return fields;
}

Result<RecordSet::Rows> Database::readRows(sqlite3_stmt* s, const std::vector<FieldInfo>& fields)
{
    // Values are read by the fields given; a statement with more columns reads only those.
    const int n = std::min(sqlite3_column_count(s), static_cast<int>(fields.size()));
    RecordSet::Rows rows;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        std::vector<QVariant> row;
        row.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            row.push_back(columnValue(s, i, fields[static_cast<std::size_t>(i)]));
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        Error e = engineError();
        sqlite3_reset(s);
        return std::unexpected(e);
    }
    // Resetting after SQLITE_DONE too ends the statement's read, so it does not keep its read
    // transaction open while it sits in the cache.
    sqlite3_reset(s);
    return rows;
}

Result<RecordSet> Database::query(const QString& sql, const QVariantList& params)
{
    // Binds, then reads every row into memory; for large results queryWindowed reads by windows
    // instead.
    auto cached = statementFor(sql);
    if (!cached)
        return std::unexpected(cached.error());
    sqlite3_stmt* s = (*cached)->statement.get();
    if (auto bound = bindAll(s, params); !bound)
        return std::unexpected(bound.error());
    std::vector<FieldInfo> fields = fieldsOf(s);
    auto rows = readRows(s, fields);
    if (!rows)
        return std::unexpected(rows.error());
    return RecordSet(std::move(fields), std::move(*rows));
}

namespace {

// The statement as the inside of a wrapping select. The line end keeps a closing comment of the
// text from swallowing the parenthesis.
QString innerStatement(const QString& sql)
{
    // Trailing semicolons and blanks are dropped, because a semicolon inside the wrapping
    // parentheses would not parse. Example: "SELECT a FROM t ORDER BY a; ;" becomes "SELECT a FROM
    // t ORDER BY a\n)".
    QString inner = sql.trimmed();
    while (inner.endsWith(QLatin1Char(';')))
        inner = inner.chopped(1).trimmed();
    return inner + QStringLiteral("\n)");
}

// ?1 is the row count and ?2 the offset, so first 200 and count 100 read rows 200 to 299. A text
// with its own parameters would need more than these two values, and bindAll refuses it.
QString windowSql(const QString& sql)
{
    // The engine keeps the order of an ordered inner select for the rows the outer one limits.
    return QStringLiteral("SELECT * FROM (") + innerStatement(sql) + QStringLiteral(" LIMIT ? OFFSET ?");
}

} // namespace

Result<RecordSet::Rows> Database::queryWindow(const QString& sql, const std::vector<FieldInfo>& fields, qint64 first,
                                              int count)
{
    // The wrapped text is cached under its own key. Values are read by the fields of the unwrapped
    // statement, so column names stay as the statement gave them.
    auto cached = statementFor(windowSql(sql));
    if (!cached)
        return std::unexpected(cached.error());
    sqlite3_stmt* s = (*cached)->statement.get();
    if (auto bound = bindAll(s, {count, first}); !bound)
        return std::unexpected(bound.error());
    return readRows(s, fields);
}

// readLater is weak, so the returned row reader does not keep the connection alive. Once the
// connection is gone or closed, the reader fails with connectionUnusableError.
Result<RecordSet> Database::queryWindowed(const QString& sql, std::weak_ptr<Database> readLater)
{
    // The fields as the statement itself names them: a wrapping select would rename a repeated name.
    std::vector<FieldInfo> fields;
    {
        auto cached = statementFor(sql);
        if (!cached)
            return std::unexpected(cached.error());
        fields = fieldsOf((*cached)->statement.get());
    }
    // One read transaction, so the count and the first window see the same rows.
    std::optional<Transaction> reading;
    // When the caller already has a transaction open, that transaction serves.
    if (!inTransaction()) {
        auto begun = Transaction::begin(*this);
        if (!begun)
            return std::unexpected(begun.error());
        reading.emplace(std::move(*begun));
    }
    // The engine counts a wrapped select without producing its rows.
    auto counter = query(QStringLiteral("SELECT count(*) FROM (") + innerStatement(sql));
    if (!counter)
        return std::unexpected(counter.error());
    // No row from the count reads as zero. The row count must fit an int, which is the type
    // RecordSet::windowed takes.
    const qint64 rows = counter->RecordCount() > 0 ? counter->value(0, 0).toLongLong() : 0;
    if (rows > std::numeric_limits<int>::max())
        return fail(-SQLITE_TOOBIG, QStringLiteral("The result has too many rows to show."));
    RecordSet::Rows firstRows;
    if (rows > 0) {
        // An empty result skips the window query; otherwise the first kWindowRows rows are read
        // now and later windows through the reader.
        auto window = queryWindow(sql, fields, 0, RecordSet::kWindowRows);
        if (!window)
            return std::unexpected(window.error());
        firstRows = std::move(*window);
    }
    RecordSet::RowReader reader = windowReader(std::move(readLater), sql, fields);
    return RecordSet::windowed(std::move(fields), static_cast<int>(rows), std::move(reader), std::move(firstRows));
}

RecordSet::RowReader windowReader(std::weak_ptr<Database> db, const QString& sql, std::vector<FieldInfo> fields)
{
    // The text and fields are copied into the reader. The weak pointer is locked on each call, so
    // a connection closed in between is caught per window.
    return [db = std::move(db), sql, fields = std::move(fields)](qint64 first, int count) -> Result<RecordSet::Rows> {
        const DatabasePtr open = db.lock();
        if (!open || !open->handle())
            return std::unexpected(connectionUnusableError());
        return open->queryWindow(sql, fields, first, count);
    };
}

// Counts by stepping through every row rather than with count(*); for hasTable's UNION ALL the
// answer is 0, 1 or 2.
Result<qint64> Database::count(const QString& sql, const QVariantList& params)
{
    auto cached = statementFor(sql);
    if (!cached)
        return std::unexpected(cached.error());
    sqlite3_stmt* s = (*cached)->statement.get();
    if (auto bound = bindAll(s, params); !bound)
        return std::unexpected(bound.error());
    qint64 rows = 0;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        ++rows;
    if (rc != SQLITE_DONE) {
        Error e = engineError();
        sqlite3_reset(s);
        return std::unexpected(e);
    }
    sqlite3_reset(s);
    return rows;
}

// Runs a text that may hold several statements, one at a time and uncached. Statements that ran
// before a failure stay applied, since no transaction is begun here. Rows a statement yields are
// stepped through and dropped.
Status Database::exec(const QString& sql)
{
    if (!m_db)
        return std::unexpected(closedError());
    refreshLinks();
    QByteArray text = sql.toUtf8();
    qsizetype pos = 0;
    QStringList tried;
    while (pos < text.size()) {
        // Each statement gets the Delete-star rewrite at its own start; removing bytes before tail
        // is read keeps later offsets right.
        removeJetDeleteStar(text, pos);
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int rc =
            sqlite3_prepare_v2(m_db, text.constData() + pos, static_cast<int>(text.size() - pos), &raw, &tail);
        Statement st(raw);
        if (rc != SQLITE_OK) {
            const Error e = engineError();
            auto resolved = resolveMissingTable(e, tried);
            if (!resolved)
                return std::unexpected(resolved.error());
            // Only the failing statement is prepared again, at the same pos; the statements before
            // it have already run.
            if (*resolved)
                continue; // this statement again, now that its link is there; never the ones before it
            return std::unexpected(e);
        }
        const qsizetype next = tail ? tail - text.constData() : text.size();
        // tried is kept per statement, so the next statement may attach links of its own.
        tried.clear();
        // A null statement marks a stretch of blanks or comments; pos still moves past it.
        if (st) {
            if (!m_links.isEmpty())
                touchLinks(linksNamedIn(QString::fromUtf8(text.constData() + pos, next - pos)));
            int stepped = SQLITE_OK;
            while ((stepped = sqlite3_step(st.get())) == SQLITE_ROW) {
            }
            if (stepped != SQLITE_DONE)
                return std::unexpected(engineError());
        }
        pos = next;
    }
    return {};
}

Result<QStringList> Database::tableNames()
{
    // Lists main's tables and views, without engine-internal names and names starting with MSys,
    // which also hides MSysLinks. LIKE ignores ASCII case, and the escaped underscore matches only
    // a literal "sqlite_". Temp link views are not listed.
    auto rs = query(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                                   "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name NOT LIKE 'MSys%' "
                                   "ORDER BY name"));
    if (!rs)
        return std::unexpected(rs.error());
    QStringList names;
    for (const auto& row : rs->rows())
        names << row[0].toString();
    return names;
}

bool Database::hasTable(const QString& table)
{
    // Looks in main's tables and views and in temp views, so an attached link counts as present;
    // names compare without case. A failing count answers false.
    auto n = count(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1 "
                                  "COLLATE NOCASE UNION ALL SELECT 1 FROM sqlite_temp_master WHERE type = 'view' "
                                  "AND name = ?1 COLLATE NOCASE"),
                   {table});
    return n && *n > 0;
}

Result<std::vector<FieldInfo>> Database::columns(const QString& table)
{
    // A name not yet present is tried as a link, so the columns of a linked table can be read
    // before any query has touched it.
    if (!hasTable(table)) {
        auto resolved = resolveLink(table);
        if (!resolved)
            return std::unexpected(resolved.error());
        if (!*resolved)
            return fail(-SQLITE_ERROR, QStringLiteral("no such table: %1").arg(table));
    }
    auto rs = query(QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"), {table});
    if (!rs)
        return std::unexpected(rs.error());
    std::vector<FieldInfo> out;
    for (const auto& row : rs->rows())
        out.push_back(FieldInfo::fromDeclaredType(row[0].toString(), row[1].toString()));
    return out;
}

Result<bool> Database::resolveLink(const QString& localName)
{
    if (!m_db)
        return std::unexpected(closedError());
    // Passes no keep list, so any resolved link may be evicted to make room.
    return attachLink(localName, {});
}

namespace {

struct LinkRecord
{
    QString file;
    QString remote;
};

/// The link recorded under localName; nothing when there is no such record (or no link table).
std::optional<LinkRecord> linkRecord(sqlite3* db, const QString& localName)
{
    sqlite3_stmt* raw = nullptr;
    // When main has no MSysLinks table the prepare fails, and the answer is nothing, as for a name
    // with no record.
    if (sqlite3_prepare_v2(db,
                           "SELECT LinkDatasource, RemoteTable FROM main.MSysLinks WHERE LocalName = ?1 "
                           "COLLATE NOCASE",
                           -1, &raw, nullptr) != SQLITE_OK)
        return std::nullopt;
    Statement st(raw);
    const QByteArray name = localName.toUtf8();
    sqlite3_bind_text(raw, 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(raw) != SQLITE_ROW)
        return std::nullopt;
    auto text = [raw](int i) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, i)),
                                 sqlite3_column_bytes(raw, i));
    };
    return LinkRecord{text(0), text(1)};
}

/// Runs one statement to its end; the engine's error when it fails.
Status runOnce(sqlite3* db, const QString& sql, const QString& bound = {})
{
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &raw, nullptr) != SQLITE_OK)
        return std::unexpected(sqliteError(db));
    Statement st(raw);
    if (!bound.isNull()) {
        const QByteArray value = bound.toUtf8();
        sqlite3_bind_text(raw, 1, value.constData(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    }
    if (sqlite3_step(raw) != SQLITE_DONE)
        return std::unexpected(sqliteError(db));
    return {};
}

/// Whether the attached schema holds a table or view of that name.
bool hasRemoteTable(sqlite3* db, const QString& schema, const QString& table)
{
    sqlite3_stmt* raw = nullptr;
    // The schema name is written into the text because it is an identifier; the table name is
    // bound as a value.
    const QByteArray sql = (QStringLiteral("SELECT 1 FROM ") + schema +
                            QStringLiteral(".sqlite_master WHERE type IN ('table', 'view') AND name = ?1 "
                                           "COLLATE NOCASE"))
                               .toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
        return false;
    Statement st(raw);
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(raw, 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    return sqlite3_step(raw) == SQLITE_ROW;
}

} // namespace

Result<bool> Database::attachLink(const QString& localName, const QStringList& keep)
{
    // No record means the name is not a link and the answer is false with no error. An existing
    // link of this name is dropped first, so a changed record replaces it.
    const auto record = linkRecord(m_db, localName);
    if (!record)
        return false;
    const QString key = localName.toLower();
    auto linkError = [&localName, record](const Error& e) {
        return std::unexpected(Error{e.number, QStringLiteral("The link table %1 to %2 cannot be opened: %3")
                                                   .arg(localName, record->file, e.description)});
    };
    if (!dropLink(key))
        return linkError(engineError());

    // The engine attaches only so many files: the link used longest ago makes room, never one
    // that the statement being prepared needs.
    const int limit = sqlite3_limit(m_db, SQLITE_LIMIT_ATTACHED, -1);
    // The limit counts attached files, one per resolved link. Example: with a limit of 10, ten
    // links, and two of them kept, the oldest of the other eight is dropped. If every link is
    // kept, the attach fails.
    while (m_links.size() >= limit) {
        QString oldest;
        quint64 oldestUse = 0;
        for (auto it = m_links.cbegin(); it != m_links.cend(); ++it) {
            if (keep.contains(it.key(), Qt::CaseInsensitive))
                continue;
            if (oldest.isEmpty() || it->lastUse < oldestUse) {
                oldest = it.key();
                oldestUse = it->lastUse;
            }
        }
        if (oldest.isEmpty() || !dropLink(oldest))
            return linkError(
                Error{-SQLITE_ERROR, QStringLiteral("no more than %1 linked files can be open at once").arg(limit)});
    }

    // Schema names are never reused, since the counter rises even when an attach fails: lnk1, lnk2
    // and so on.
    const QString schema = QStringLiteral("lnk%1").arg(++m_schemaCounter);
    // mode=rw: a link to a file that has gone fails instead of creating an empty file there.
    const QString uri = QUrl::fromLocalFile(record->file).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw");
    if (auto ok = runOnce(m_db, QStringLiteral("ATTACH DATABASE ?1 AS ") + schema, uri); !ok)
        return linkError(ok.error());
    // A view over a missing table would be made all the same and fail only when read.
    Status made = hasRemoteTable(m_db, schema, record->remote)
                      ? runOnce(m_db, QStringLiteral("CREATE TEMP VIEW ") + quoteIdentifier(localName) +
                                          QStringLiteral(" AS SELECT * FROM ") + schema + QLatin1Char('.') +
                                          quoteIdentifier(record->remote))
                      : Status{fail(-SQLITE_ERROR, QStringLiteral("no such table: ") + record->remote)};
    if (!made) {
        (void)runOnce(m_db, QStringLiteral("DETACH DATABASE ") + schema);
        return linkError(made.error());
    }
    // Stored under the lower-case key with a fresh use stamp, so the new link is the last to be
    // evicted.
    m_links.insert(key, ResolvedLink{schema, record->file, record->remote, ++m_useClock});
    return true;
}

// A key with no link counts as dropped. If the detach fails, the link stays in the map with its
// view and false is returned. Errors from dropping the view are ignored.
bool Database::dropLink(const QString& key)
{
    const auto it = m_links.constFind(key);
    if (it == m_links.cend())
        return true;
    // Statements prepared against the view must go before the schema changes under them.
    clearStatementCache();
    // Detach first: a file still in use by an open transaction stays attached, view and all.
    if (!runOnce(m_db, QStringLiteral("DETACH DATABASE ") + it->schema))
        return false;
    (void)runOnce(m_db, QStringLiteral("DROP VIEW IF EXISTS temp.") + quoteIdentifier(key));
    m_links.erase(it);
    return true;
}

// Once the link is gone, or if it never existed, a temp view of that name is dropped too, using
// the name as given.
void Database::dropResolvedLink(const QString& localName)
{
    if (!m_db)
        return;
    if (dropLink(localName.toLower()))
        (void)runOnce(m_db, QStringLiteral("DROP VIEW IF EXISTS temp.") + quoteIdentifier(localName));
}

qint64 Database::dataVersion()
{
    if (!m_db)
        return -1;
    if (!m_dataVersion) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v3(m_db, "PRAGMA main.data_version", -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) !=
            SQLITE_OK)
            return -1;
        m_dataVersion = Statement(raw);
    }
    sqlite3_stmt* s = m_dataVersion.get();
    const qint64 version = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_reset(s);
    return version;
}

namespace {

// File times come from a coarse clock (a few milliseconds a step): a write within this span of
// a mark may leave the times as they were, so such a mark also asks the engine.
constexpr qint64 kTimeStepNs = 100'000'000;

// Every field stays -1 when the file cannot be read, which is how a missing -wal file shows.
struct FileState
{
    qint64 size = -1;
    qint64 inode = -1;
    qint64 modified = -1;
};

// Modification time is kept in nanoseconds so that finer-than-second writes still change the mark.
FileState fileState(const QByteArray& path)
{
    struct stat info{};
    if (::stat(path.constData(), &info) != 0)
        return {};
    return {static_cast<qint64>(info.st_size), static_cast<qint64>(info.st_ino),
            static_cast<qint64>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

qint64 nowNs()
{
    struct timespec now{};
    // The realtime clock is the one file times use, so the two can be subtracted.
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

// A mark is settled when both files last changed more than 100 ms ago; a missing -wal file has
// time -1, so only the main file counts. Example: a write 50 ms ago leaves the mark unsettled, and
// the data_version is stored as well.
Database::DataMark Database::dataMark()
{
    DataMark mark;
    if (!m_db)
        return mark;
    const char* file = sqlite3_db_filename(m_db, "main");
    if (!file || !*file)
        return mark; // an in-memory database has no file to watch
    const QByteArray path(file);
    const FileState main = fileState(path);
    if (main.inode < 0)
        return mark;
    const FileState wal = fileState(path + "-wal");
    mark.changes = static_cast<qint64>(sqlite3_total_changes64(m_db));
    mark.size = main.size;
    mark.inode = main.inode;
    mark.modified = main.modified;
    mark.walSize = wal.size;
    mark.walModified = wal.modified;
    const qint64 now = nowNs();
    mark.settled = now - std::max(main.modified, wal.modified) > kTimeStepNs;
    if (!mark.settled)
        mark.version = dataVersion();
    return mark;
}

bool Database::unchanged(const DataMark& earlier)
{
    // An earlier mark with no file, or an unsettled one without a version, cannot prove anything
    // and answers false.
    if (earlier.inode < 0 || (!earlier.settled && earlier.version < 0))
        return false;
    DataMark now = dataMark();
    if (now.inode < 0)
        return false;
    if (now.changes != earlier.changes || now.size != earlier.size || now.inode != earlier.inode ||
        now.modified != earlier.modified || now.walSize != earlier.walSize || now.walModified != earlier.walModified)
        return false;
    // A settled mark with equal counts, sizes, inode and times is taken as unchanged.
    if (earlier.settled)
        return true;
    // data_version moves only with other connections' commits, which is all that is left to ask.
    return (now.settled ? dataVersion() : now.version) == earlier.version;
}

// Links are checked only when data_version has moved since the last full check; -1 never counts as
// current. Links whose record is gone or now names another file or table are dropped, and the next
// prepare that needs them attaches them afresh. If any drop fails, the version is not stored, so
// the check runs again next time.
void Database::refreshLinks()
{
    if (m_links.isEmpty())
        return;
    // data_version moves when another connection commits, such as LinkTable replacing a link.
    const qint64 version = dataVersion();
    if (version >= 0 && version == m_linksDataVersion)
        return;
    bool current = true;
    const QStringList keys = m_links.keys();
    for (const QString& key : keys) {
        const ResolvedLink link = m_links.value(key);
        const auto record = linkRecord(m_db, key);
        // A link that cannot be let go now (its file is in an open transaction) is asked about again.
        if ((!record || record->file != link.file || record->remote != link.remote) && !dropLink(key))
            current = false;
    }
    if (current)
        m_linksDataVersion = version;
}

} // namespace vz::data
