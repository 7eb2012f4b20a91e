#pragma once

#include "core/common/Error.h"

namespace vz::data {

class Database;

/// One transaction on a connection. Leaving it without a successful commit() rolls it back, so an
/// error path can never leave a half-done change open on the connection.
class Transaction
{
public:
    /// Deferred takes the write lock at the first write; Immediate takes it at once, so that a
    /// second writer is found (after the busy timeout) before anything is changed.
    enum class Kind { Deferred, Immediate };

    /// Begins a transaction; fails when one is already open or the engine refuses (busy, read-only).
    static Result<Transaction> begin(Database& db, Kind kind = Kind::Deferred);

    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    /// Makes the changes permanent. A COMMIT the engine refuses (a reader holding the file, a full
    /// disk) is rolled back here and its error returned: the database keeps its old contents.
    Status commit();
    /// Drops the changes; nothing when already ended.
    void rollback();

private:
    explicit Transaction(Database* db) : m_db(db) {}

    Database* m_db = nullptr;
};

} // namespace vz::data
