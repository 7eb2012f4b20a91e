/*
 * Passes one sqlite3_stmt pointer along on moves, so only the last owner finalizes it.
 */
#include "core/data/Statement.h"

#include <sqlite3.h>

#include <utility>

namespace vz::data {

Statement::~Statement()
{
    finalize();
}

Statement::Statement(Statement&& other) noexcept : m_statement(std::exchange(other.m_statement, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        finalize();
        m_statement = std::exchange(other.m_statement, nullptr);
    }
    return *this;
}

void Statement::finalize()
{
    // Nulling the pointer first makes any later finalize pass null, which sqlite3_finalize accepts
    // as a no-op.
    sqlite3_finalize(std::exchange(m_statement, nullptr));
}

} // namespace vz::data
