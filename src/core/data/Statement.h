#pragma once

struct sqlite3_stmt;

namespace vz::data {

/// Owns one prepared statement and finalizes it when it goes, on every path.
class Statement
{
public:
    Statement() = default;
    explicit Statement(sqlite3_stmt* statement) : m_statement(statement) {}
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return m_statement; }
    explicit operator bool() const { return m_statement != nullptr; }

    /// Finalizes the statement now.
    void finalize();

private:
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace vz::data
