#pragma once

#include "DatabaseSystemCalls.h"

#include <cerrno>
#include <string>

namespace Testing {

/// While it lives, the database library's own file layer meets a full or failing disk (`error`) at one write of a
/// database's journal, the `at`-th of this process from then on, and at that one alone, as a disk that fills and frees
/// again does; or at `inARow` writes in a row from that one, as a disk that stays full a while.
class JournalWriteRefused {
public:
    JournalWriteRefused(int at, int error, int inARow = 1) {
        s_Calls.Start(at, inARow);
        s_Error = error;
        m_Calls.RefuseWrites(&Refuses);
    }

    /// Whether that write came, and was refused; and whether the last of those in a row did.
    [[nodiscard]] static bool Met() { return s_Calls.Met(); }
    [[nodiscard]] static bool MetAll() { return s_Calls.MetAll(); }

private:
    /// Whether this write is one of those refused.
    static bool Refuses(int descriptor) {
        if (!DatabaseSystemCalls::PathOf(descriptor).ends_with("-journal") || !s_Calls.Refuses()) {
            return false;
        }
        errno = s_Error;
        return true;
    }
    static inline RefusedCalls s_Calls;
    static inline int s_Error = ENOSPC;

    DatabaseSystemCalls m_Calls;
};

} // namespace Testing
