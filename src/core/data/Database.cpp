#include "core/data/Database.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

namespace vz::data {
namespace {

constexpr int kCacheLimit = 64;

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
                if (v >= INT32_MIN && v <= INT32_MAX)
                    return QVariant(static_cast<int>(v));
                return QVariant(static_cast<qlonglong>(v));
            }
        }
        if (f.type == adtype::BigInt && storage == SQLITE_INTEGER)
            return QVariant(static_cast<qlonglong>(sqlite3_column_int64(st, i)));
        if (storage == SQLITE_TEXT)
            break;
        if (f.type == adtype::Single)
            return QVariant(static_cast<float>(sqlite3_column_double(st, i)));
        return QVariant(sqlite3_column_double(st, i));
    case FieldKind::DateTime: {
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
        if (dt.isValid())
            return dt;
        return text;
    }
    case FieldKind::Binary: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st, i));
        return QByteArray(p, sqlite3_column_bytes(st, i));
    }
    case FieldKind::Text:
        break;
    }
    if (f.declaredType.isEmpty()) {
        // Expressions carry no declared type: keep the stored class.
        if (storage == SQLITE_INTEGER)
            return QVariant(static_cast<qlonglong>(sqlite3_column_int64(st, i)));
        if (storage == SQLITE_FLOAT)
            return QVariant(sqlite3_column_double(st, i));
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return QString::fromUtf8(text, sqlite3_column_bytes(st, i));
}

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

} // namespace

QString translateJetSql(const QString& sql)
{
    static const QRegularExpression deleteStar(QStringLiteral("^(\\s*delete)\\s+\\*\\s+(from\\b)"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    out.replace(deleteStar, QStringLiteral("\\1 \\2"));
    return out;
}

Error sqliteError(sqlite3* db)
{
    if (!db)
        return Error{-SQLITE_NOMEM, QStringLiteral("out of memory")};
    return Error{-sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db))};
}

QString quoteIdentifier(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

Database::Database(sqlite3* db, QString path) : m_db(db), m_path(std::move(path)) {}

Database::~Database()
{
    close();
}

void Database::close()
{
    for (sqlite3_stmt* st : std::as_const(m_cache))
        sqlite3_finalize(st);
    m_cache.clear();
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

Result<std::shared_ptr<Database>> Database::open(const QString& path, Mode mode)
{
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile())
        return fail(-SQLITE_CANTOPEN, QStringLiteral("Could not find file '%1'.").arg(path));
    sqlite3* db = nullptr;
    const int flags = (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        Error e = sqliteError(db);
        sqlite3_close_v2(db);
        return std::unexpected(e);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    // Reading the schema is what tells a database from any other file.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        Error e = sqliteError(db);
        sqlite3_close_v2(db);
        return std::unexpected(e);
    }
    return std::shared_ptr<Database>(new Database(db, QFileInfo(path).absoluteFilePath()));
}

Result<std::shared_ptr<Database>> Database::create(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        Error e = sqliteError(db);
        sqlite3_close_v2(db);
        return std::unexpected(e);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    return std::shared_ptr<Database>(new Database(db, QFileInfo(path).absoluteFilePath()));
}

Error Database::engineError() const
{
    return sqliteError(m_db);
}

Error Database::lastError() const
{
    return engineError();
}

Result<sqlite3_stmt*> Database::prepared(const QString& sql)
{
    if (!m_db)
        return fail(-SQLITE_MISUSE, QStringLiteral("The connection is closed."));
    if (auto it = m_cache.constFind(sql); it != m_cache.cend())
        return it.value();
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(m_db, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st,
                           &tail) != SQLITE_OK)
        return std::unexpected(engineError());
    if (!st)
        return fail(-SQLITE_MISUSE, QStringLiteral("The command text is empty."));
    if (m_cache.size() >= kCacheLimit) {
        for (sqlite3_stmt* old : std::as_const(m_cache))
            sqlite3_finalize(old);
        m_cache.clear();
    }
    m_cache.insert(sql, st);
    return st;
}

bool Database::tryResolveMissingTable(const Error& error)
{
    static const QRegularExpression re(QStringLiteral("no such table: (?:main\\.)?(.+)$"));
    const auto m = re.match(error.description);
    return m.hasMatch() && resolveLink(m.captured(1).trimmed());
}

Result<RecordSet> Database::run(const QString& sql, const QVariantList& params, bool retried)
{
    auto st = prepared(translateJetSql(sql));
    if (!st) {
        if (!retried && tryResolveMissingTable(st.error()))
            return run(sql, params, true);
        return std::unexpected(st.error());
    }
    sqlite3_stmt* s = *st;
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    for (int i = 0; i < params.size(); ++i)
        bindValue(s, i + 1, params[i]);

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
    std::vector<std::vector<QVariant>> rows;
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
    sqlite3_reset(s);
    return RecordSet(std::move(fields), std::move(rows));
}

Result<RecordSet> Database::query(const QString& sql)
{
    return run(sql, {}, false);
}

Result<RecordSet> Database::query(const QString& sql, const QVariantList& params)
{
    return run(sql, params, false);
}

Result<qint64> Database::count(const QString& sql, const QVariantList& params)
{
    auto st = prepared(translateJetSql(sql));
    if (!st)
        return std::unexpected(st.error());
    sqlite3_stmt* s = *st;
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    for (int i = 0; i < params.size(); ++i)
        bindValue(s, i + 1, params[i]);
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

Status Database::exec(const QString& sql)
{
    if (!m_db)
        return fail(-SQLITE_MISUSE, QStringLiteral("The connection is closed."));
    const QByteArray utf8 = translateJetSql(sql).toUtf8();
    char* err = nullptr;
    if (sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        sqlite3_free(err);
        Error e = engineError();
        if (tryResolveMissingTable(e))
            return sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, nullptr) == SQLITE_OK
                       ? Status{}
                       : Status{std::unexpected(engineError())};
        return std::unexpected(e);
    }
    return {};
}

Result<QStringList> Database::tableNames()
{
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
    auto n = count(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1 "
                                  "COLLATE NOCASE UNION ALL SELECT 1 FROM sqlite_temp_master WHERE type = 'view' "
                                  "AND name = ?1 COLLATE NOCASE"),
                   {table});
    return n && *n > 0;
}

Result<std::vector<FieldInfo>> Database::columns(const QString& table)
{
    if (!hasTable(table) && !resolveLink(table))
        return fail(-SQLITE_ERROR, QStringLiteral("no such table: %1").arg(table));
    auto rs = query(QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"), {table});
    if (!rs)
        return std::unexpected(rs.error());
    std::vector<FieldInfo> out;
    for (const auto& row : rs->rows())
        out.push_back(FieldInfo::fromDeclaredType(row[0].toString(), row[1].toString()));
    return out;
}

bool Database::resolveLink(const QString& localName)
{
    if (!m_db)
        return false;
    // Run as already retried: a master without MSysLinks must not try to resolve that name too.
    auto rs = run(QStringLiteral("SELECT LinkDatasource, RemoteTable FROM MSysLinks WHERE LocalName = ?1 "
                                 "COLLATE NOCASE"),
                  {localName}, true);
    if (!rs || rs->RecordCount() == 0)
        return false;
    const QString file = rs->value(0, 0).toString();
    const QString remote = rs->value(0, 1).toString();
    dropResolvedLink(localName);
    const QString schema = QStringLiteral("lnk%1").arg(++m_attachCount);
    m_linkSchemas.insert(localName.toLower(), schema);
    QString quotedFile = file;
    quotedFile.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString sql = QStringLiteral("ATTACH DATABASE '%1' AS %2; CREATE TEMP VIEW %3 AS SELECT * FROM %2.%4;")
                            .arg(quotedFile, schema, quoteIdentifier(localName), quoteIdentifier(remote));
    return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

void Database::dropResolvedLink(const QString& localName)
{
    if (!m_db)
        return;
    // Statements prepared against the old view must go before the schema changes under them.
    for (sqlite3_stmt* st : std::as_const(m_cache))
        sqlite3_finalize(st);
    m_cache.clear();
    QString sql = QStringLiteral("DROP VIEW IF EXISTS temp.%1;").arg(quoteIdentifier(localName));
    if (const QString schema = m_linkSchemas.take(localName.toLower()); !schema.isEmpty())
        sql += QStringLiteral("DETACH DATABASE %1;").arg(schema);
    sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

} // namespace vz::data
