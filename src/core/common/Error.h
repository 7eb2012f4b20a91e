#pragma once

#include <QString>

#include <expected>

namespace vz {

/// A failure as the program reports it: a number and a description.
/// Database engine errors carry negative numbers (minus SQLite's extended result code), so
/// that the "invalid or corrupt database" advice follows them.
struct Error
{
    int number = 0;
    QString description;

    bool operator==(const Error&) const = default;
};

template <typename T> using Result = std::expected<T, Error>;

/// Result of an operation that yields nothing but may fail.
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(int number, QString description)
{
    return std::unexpected(Error{number, std::move(description)});
}

/// The error of an operation that needs a connection when none is open (3709).
inline Error connectionUnusableError()
{
    return Error{3709, QStringLiteral("The connection cannot be used to perform this operation. It is either closed "
                                      "or invalid in this context.")};
}

/// "Database Error " + number + CR LF + description: how the data windows report an engine error.
inline QString databaseErrorText(const Error& error)
{
    return QStringLiteral("Database Error ") + QString::number(error.number) + QStringLiteral("\r\n") +
           error.description;
}

} // namespace vz
