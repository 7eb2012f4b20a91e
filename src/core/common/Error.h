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

template <typename T>
using Result = std::expected<T, Error>;

/// Result of an operation that yields nothing but may fail.
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(int number, QString description)
{
    return std::unexpected(Error{number, std::move(description)});
}

} // namespace vz
