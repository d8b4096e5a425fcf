#pragma once

#include "DatabaseSystemCalls.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>

namespace Testing {

/// While it lives, the database library's own file layer meets a full or failing disk (`error`) at one open of the
/// file at `path` for writing, the `at`-th from then on, and at that one alone, as a disk that fills and frees again
/// does. Opens to read pass, as a full disk lets them.
class WriteOpenRefused {
public:
    WriteOpenRefused(std::string path, int at, int error) {
        s_Path = std::move(path);
        s_At = at;
        s_Error = error;
        s_Met = 0;
        m_Calls.Replace("open", &Open);
    }

    /// Whether that open came, and was refused.
    [[nodiscard]] static bool Met() { return s_Met >= s_At; }

private:
    static int Open(const char* path, int flags, int mode) {
        if ((flags & O_ACCMODE) != O_RDONLY && path == s_Path && ++s_Met == s_At) {
            errno = s_Error;
            return -1;
        }
        return ::open(path, flags, mode);
    }

    static inline std::string s_Path;
    static inline int s_At = 0;
    static inline int s_Error = ENOSPC;
    static inline std::atomic<int> s_Met = 0;

    DatabaseSystemCalls m_Calls;
};

} // namespace Testing
