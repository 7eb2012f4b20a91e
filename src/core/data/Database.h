#pragma once

#include "core/data/RecordSet.h"
#include "core/common/Error.h"

#include <QHash>
#include <QString>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace vz::data {

/// One open database file. SQL texts go through the Jet-form translation; results come back as
/// client-side record sets. Statements whose text repeats are prepared once and reused.
/// Link tables recorded in MSysLinks are attached on first use under their local names.
class Database
{
public:
    enum class Mode { ReadWrite, ReadOnly };

    /// Opens an existing database file; a missing file or one that is no database fails.
    static Result<std::shared_ptr<Database>> open(const QString& path, Mode mode = Mode::ReadWrite);
    /// Creates (or opens) a database file.
    static Result<std::shared_ptr<Database>> create(const QString& path);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    /// Runs one or more statements that return no rows.
    Status exec(const QString& sql);
    /// Runs a query and reads every row.
    Result<RecordSet> query(const QString& sql);
    /// Runs a query with positional parameters (?1, ?2...).
    Result<RecordSet> query(const QString& sql, const QVariantList& params);
    /// Number of rows a query yields, without materialising them.
    Result<qint64> count(const QString& sql, const QVariantList& params = {});

    /// Names of the tables and views (saved queries), without the engine's and our own system tables.
    Result<QStringList> tableNames();
    /// Columns of a table or view in their order.
    Result<std::vector<FieldInfo>> columns(const QString& table);
    bool hasTable(const QString& table);

    /// Makes a recorded link table usable under its local name; false when no such link.
    bool resolveLink(const QString& localName);
    /// Forgets the attached copy of a link, so the next use reads the current record.
    void dropResolvedLink(const QString& localName);

    Error lastError() const;
    void close();

private:
    explicit Database(sqlite3* db, QString path);
    Result<sqlite3_stmt*> prepared(const QString& sql);
    Result<RecordSet> run(const QString& sql, const QVariantList& params, bool retried);
    Error engineError() const;
    bool tryResolveMissingTable(const Error& error);

    sqlite3* m_db = nullptr;
    QString m_path;
    QHash<QString, sqlite3_stmt*> m_cache;
    QHash<QString, FieldInfo> m_typeCache; // declared type -> type code, size, kind
    int m_attachCount = 0;
    QHash<QString, QString> m_linkSchemas; // local name (lower case) -> attached schema
};

using DatabasePtr = std::shared_ptr<Database>;

/// Jet forms SQLite lacks, rewritten: "Delete * From T" -> "Delete From T".
QString translateJetSql(const QString& sql);

/// Engine error as the program reports it: minus the extended result code, and its text.
Error sqliteError(sqlite3* db);

/// Text of a value quoted as an identifier for the engine ("[Household Income]").
QString quoteIdentifier(const QString& name);

} // namespace vz::data
