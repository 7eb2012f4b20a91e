/*
 * Wraps BEGIN, COMMIT and ROLLBACK on a Database so that each Transaction ends once. commit and
 * rollback both take m_db and null it, and the destructor calls rollback, which does nothing after
 * a commit or a move.
 */
#include "core/data/Transaction.h"

#include "core/data/Database.h"

#include <utility>

namespace vz::data {

Result<Transaction> Transaction::begin(Database& db, Kind kind)
{
    // Checked first, so a nested BEGIN never reaches the engine.
    if (db.inTransaction())
        return fail(-1, QStringLiteral("cannot start a transaction within a transaction"));
    if (auto ok = db.exec(kind == Kind::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")); !ok)
        return std::unexpected(ok.error());
    return Transaction(&db);
}

Transaction::Transaction(Transaction&& other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}

Transaction::~Transaction()
{
    rollback();
}

Status Transaction::commit()
{
    // m_db is cleared before COMMIT runs, so whatever the outcome the destructor issues no second
    // statement.
    Database* db = std::exchange(m_db, nullptr);
    if (!db)
        return fail(-1, QStringLiteral("cannot commit - no transaction is active"));
    if (auto ok = db->exec(QStringLiteral("COMMIT")); !ok) {
        // A busy COMMIT leaves the transaction open; a failed write may already have ended it.
        if (db->inTransaction())
            (void)db->exec(QStringLiteral("ROLLBACK"));
        return ok;
    }
    return {};
}

void Transaction::rollback()
{
    Database* db = std::exchange(m_db, nullptr);
    if (db && db->inTransaction())
        (void)db->exec(QStringLiteral("ROLLBACK"));
}

} // namespace vz::data
