#pragma once

#include "core/data/RecordSet.h"
#include "core/data/Statement.h"
#include "core/common/Error.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace vz::data {

/// One open database file: one connection, for one thread at a time (a background job opens its
/// own from the same path). SQL texts go through the Jet-form translation; results come back as
/// client-side record sets. Statements whose text repeats are prepared once and reused.
/// Link tables recorded in MSysLinks are attached on first use under their local names; when the
/// engine's limit on attached files is reached, the link used longest ago is let go first. A link
/// that another connection records anew (LinkTable) is attached anew at its next use.
class Database
{
public:
    /// Immutable reads a file nobody may change while it is open, without journal or lock
    /// files: the way to read a WAL database in a folder where its -shm file cannot be made.
    enum class Mode { ReadWrite, ReadOnly, Immutable };

    /// Opens an existing database file; a missing file or one that is no database fails.
    static Result<std::shared_ptr<Database>> open(const QString& path, Mode mode = Mode::ReadWrite);
    /// Creates (or opens) a database file.
    static Result<std::shared_ptr<Database>> create(const QString& path);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    /// How long a statement waits for another connection's lock before failing busy.
    void setBusyTimeout(int milliseconds);

    /// Runs a text of one or more statements, one after the other, each to its end. The first
    /// failing statement stops the run; the ones before it stay done. A statement that names a
    /// link table not yet attached is run again, alone, once the link is attached.
    Status exec(const QString& sql);
    /// Runs one statement and reads every row. A text holding a second statement is refused.
    Result<RecordSet> query(const QString& sql, const QVariantList& params = {});
    /// One statement's rows counted now and read in windows as they are asked for (a windowed
    /// RecordSet): the count and the first window through this connection, in one read
    /// transaction; the later windows through readLater, a connection of the thread that shows
    /// the rows (this one when it is that thread's), held weakly. Fields keep the statement's
    /// own names.
    Result<RecordSet> queryWindowed(const QString& sql, std::weak_ptr<Database> readLater);
    /// Up to count rows of one statement from the 0-based row first on, read as fields say.
    Result<RecordSet::Rows> queryWindow(const QString& sql, const std::vector<FieldInfo>& fields, qint64 first,
                                        int count);
    /// Number of rows one statement yields, without materialising them.
    Result<qint64> count(const QString& sql, const QVariantList& params = {});

    /// Names of the tables and views (saved queries), without the engine's and our own system tables.
    Result<QStringList> tableNames();
    /// Columns of a table or view in their order.
    Result<std::vector<FieldInfo>> columns(const QString& table);
    bool hasTable(const QString& table);

    /// Makes a recorded link table usable under its local name: false when no link of that name
    /// is recorded, an error when one is recorded but its file or table cannot be attached.
    Result<bool> resolveLink(const QString& localName);
    /// Forgets the attached copy of a link, so the next use reads the current record.
    void dropResolvedLink(const QString& localName);

    /// Whether a transaction is open on the connection.
    bool inTransaction() const;

    /// Where the main database's rows stood when it was taken: callers keep derived data (an
    /// index in memory) with the mark they built it under and ask unchanged() before using it.
    struct DataMark
    {
        qint64 changes = -1; ///< rows changed through this connection
        qint64 size = -1;    ///< the file's and its write-ahead log's size, inode and times
        qint64 inode = -1;
        qint64 modified = -1; ///< ns
        qint64 walSize = -1;
        qint64 walModified = -1;
        qint64 version = -1; ///< data_version, read only when the file times cannot tell
        bool settled = false; ///< the file was last written well before the mark was taken
        bool operator==(const DataMark&) const = default;
    };
    DataMark dataMark();
    /// Whether nothing can have changed the main database's rows since earlier was taken: a
    /// commit by another connection changes the file's times or size (or its data_version, which
    /// is asked only when the file was written too recently for its coarse clock to tell), and a
    /// change through this connection its change count. Costs two stat calls in the usual case.
    bool unchanged(const DataMark& earlier);

    /// Derived data a caller keeps with this connection under its own key; dropped with the
    /// connection, so it never outlives the file it was read from.
    std::shared_ptr<void>& keptData(const std::string& key) { return m_kept[key]; }

    Error lastError() const;
    void close();

private:
    struct CachedStatement
    {
        Statement statement;
        QStringList links; // local names (lower case) of the links the statement reads
    };
    struct ResolvedLink
    {
        QString schema;
        QString file;
        QString remote;
        quint64 lastUse = 0;
    };

    explicit Database(sqlite3* db, QString path);
    std::vector<FieldInfo> fieldsOf(sqlite3_stmt* statement);
    Result<RecordSet::Rows> readRows(sqlite3_stmt* statement, const std::vector<FieldInfo>& fields);
    static Result<std::shared_ptr<Database>> openFile(const QString& path, int flags, bool immutable = false);

    /// Local names (lower case) of the attached links a statement text may read.
    QStringList linksNamedIn(QStringView text) const;
    /// One statement of sql prepared, with the links it reads; refuses a second statement.
    Result<CachedStatement> prepareOne(const QString& sql);
    /// The cached statement for sql; the one place where missing link tables are attached.
    Result<CachedStatement*> statementFor(const QString& sql);
    /// Attaches the link a "no such table" error names; false when the error is another one or
    /// the name is no link. tried holds the names attached for this statement already.
    Result<bool> resolveMissingTable(const Error& error, QStringList& tried);
    Result<bool> attachLink(const QString& localName, const QStringList& keep);
    /// Lets go of links whose record another connection changed since they were attached.
    void refreshLinks();
    /// PRAGMA data_version of the main database; -1 when it cannot be read.
    qint64 dataVersion();
    bool dropLink(const QString& key);
    void clearStatementCache();
    void touchLinks(const QStringList& links);
    Error engineError() const;

    sqlite3* m_db = nullptr;
    QString m_path;
    std::unordered_map<QString, CachedStatement> m_cache;
    QHash<QString, FieldInfo> m_typeCache; // declared type -> type code, size, kind
    QHash<QString, ResolvedLink> m_links;  // local name (lower case) -> attached copy
    Statement m_dataVersion;
    qint64 m_linksDataVersion = -1;
    quint64 m_useClock = 0;
    int m_schemaCounter = 0;
    std::unordered_map<std::string, std::shared_ptr<void>> m_kept;
};

using DatabasePtr = std::shared_ptr<Database>;

/// Reads windows of sql's rows through db, as a windowed RecordSet asks. A connection gone by
/// then (closed or replaced) fails the read instead of being kept open by the rows shown.
RecordSet::RowReader windowReader(std::weak_ptr<Database> db, const QString& sql, std::vector<FieldInfo> fields);

/// Jet forms SQLite lacks, rewritten at the start of a statement: "Delete * From T" -> "Delete From T".
QString translateJetSql(const QString& sql);

/// Engine error as the program reports it: minus the extended result code, and its text.
Error sqliteError(sqlite3* db);

/// A name as one identifier the engine reads back exactly: "[name]", or, for a name holding "]"
/// (which SQLite's bracket form cannot carry), "`name`" with every "`" doubled. Never a
/// double-quoted form, which SQLite would read as a text constant when no such column exists.
QString quoteIdentifier(const QString& name);

} // namespace vz::data
