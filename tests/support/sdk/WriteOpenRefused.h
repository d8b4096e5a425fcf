#pragma once

#include "DatabaseSystemCalls.h"

#include <atomic>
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
        s_Refused = false;
        s_FallBacks = 0;
        m_Calls.Replace("open", &Open);
    }

    /// Whether that open came, and was refused; and whether the last of those in a row did.
    [[nodiscard]] static bool Met() { return s_Calls.Met(); }
    [[nodiscard]] static bool MetAll() { return s_Calls.MetAll(); }
    /// The opens of the file to read that came straight after a refused open of it for writing: the library's fall back
    /// to reading a file that it may not write.
    [[nodiscard]] static int FallBacks() { return s_FallBacks; }

private:
    static int Open(const char* path, int flags, int mode) {
        if (path != s_Path) {
            return ::open(path, flags, mode);
        }
        if ((flags & O_ACCMODE) != O_RDONLY) {
            s_Refused = s_Calls.Refuses();
            if (s_Refused) {
                errno = s_Error;
                return -1;
            }
        } else if (s_Refused) {
            s_Refused = false;
            ++s_FallBacks;
        }
        return ::open(path, flags, mode);
    }

    static inline std::string s_Path;
    static inline RefusedCalls s_Calls;
    static inline int s_Error = ENOSPC;
    static inline std::atomic<bool> s_Refused = false;
    static inline std::atomic<int> s_FallBacks = 0;

    DatabaseSystemCalls m_Calls;
};

} // namespace Testing
