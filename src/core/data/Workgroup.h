#pragma once

#include "core/common/Error.h"

#include <QString>

/// Workgroup files: small SQLite files of accounts (user, salt, PBKDF2-SHA256 hash) that a secured
/// database's connection must log in through.
namespace vz::data::workgroup {

inline constexpr int kIterations = 10000;

/// Checks user and password against the workgroup file. A missing file, an unknown user or a
/// wrong password fail with the engine's kind of error.
Status login(const QString& workgroupPath, const QString& user, const QString& password);

/// Creates (or replaces) a workgroup file holding one account.
Status create(const QString& workgroupPath, const QString& user, const QString& password);

} // namespace vz::data::workgroup
