#pragma once

#include "core/common/Job.h"
#include "core/data/Database.h"

#include <sqlite3.h>

namespace vz::data {

/// While it lives, a statement running on db stops with SQLITE_INTERRUPT soon after a cancel
/// request reaches control: one long statement (a copy of many rows, a VACUUM) would otherwise
/// not look at the request until it ends.
class CancelGuard
{
public:
    CancelGuard(Database& db, const JobControl& control) : m_db(db.handle())
    {
        if (m_db)
            sqlite3_progress_handler(m_db, kSteps, &CancelGuard::poll, const_cast<JobControl*>(&control));
    }
    ~CancelGuard() { release(); }
    CancelGuard(const CancelGuard&) = delete;
    CancelGuard& operator=(const CancelGuard&) = delete;

    /// Statements from here on run to their end whatever is requested.
    void release()
    {
        if (m_db)
            sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        m_db = nullptr;
    }

private:
    // About a millisecond of engine work between looks at the flag.
    static constexpr int kSteps = 10000;
    static int poll(void* control) { return static_cast<const JobControl*>(control)->cancelled() ? 1 : 0; }

    sqlite3* m_db = nullptr;
};

} // namespace vz::data
