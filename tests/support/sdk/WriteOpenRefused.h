#pragma once

#include "DatabaseSystemCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <string>

namespace Testing {

/// While it lives, the database library's own file layer meets a full or failing disk (`error`) at one open of the
/// file at `path` for writing, the `at`-th from then on, and at that one alone, as a disk that fills and frees again
/// does; or at `inARow` such opens in a row from that one, as a disk that stays full a while. Opens to read pass, as a
/// full disk lets them.
class WriteOpenRefused {
public:
    WriteOpenRefused(std::string path, int at, int error, int inARow = 1) {
        s_Path = std::move(path);
        s_Calls.Start(at, inARow);
        s_Error = error;
        m_Calls.Replace("open", &Open);
    }

    /// Whether that open came, and was refused; and whether the last of those in a row did.
    [[nodiscard]] static bool Met() { return s_Calls.Met(); }
    [[nodiscard]] static bool MetAll() { return s_Calls.MetAll(); }

private:
    static int Open(const char* path, int flags, int mode) {
        if ((flags & O_ACCMODE) != O_RDONLY && path == s_Path && s_Calls.Refuses()) {
            errno = s_Error;
            return -1;
        }
        return ::open(path, flags, mode);
    }

    static inline std::string s_Path;
    static inline RefusedCalls s_Calls;
    static inline int s_Error = ENOSPC;

    DatabaseSystemCalls m_Calls;
};

} // namespace Testing
