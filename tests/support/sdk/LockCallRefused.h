#pragma once

#include "DatabaseSystemCalls.h"

#include <cerrno>
#include <cstdarg>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace Testing {

/// While it lives, the database library's own file layer meets a refusal (`error`: EIO of a failing disk, ENOLCK or
/// EOPNOTSUPP of a file system that cannot lock, EAGAIN of a lock another holds) at one of its byte-range lock calls on
/// a database file: the `at`-th that takes a lock (or, with `unlock`, that lets one go) of this process from then on,
/// and at that one alone; or at `inARow` such calls in a row from that one, as a disk that keeps failing a while.
class LockCallRefused {
public:
    LockCallRefused(int at, int error, bool unlock, int inARow = 1) {
        s_Calls.Start(at, inARow);
        s_Error = error;
        s_Unlock = unlock;
        m_Calls.Replace("fcntl", &Fcntl);
    }

    /// Whether that call came, and was refused; and whether the last of those in a row did.
    [[nodiscard]] static bool Met() { return s_Calls.Met(); }
    [[nodiscard]] static bool MetAll() { return s_Calls.MetAll(); }

private:
    static int Fcntl(int descriptor, int command, ...) {
        va_list arguments;
        va_start(arguments, command);
        void* argument = va_arg(arguments, void*);
        va_end(arguments);
        // Where files may pass 2 GB on a 32-bit system, the library locks through the 64-bit commands, whose
        // structure begins with the same type field.
        if (command == F_SETLK || command == F_SETLKW || command == F_SETLK64 || command == F_SETLKW64) {
            const bool unlock = static_cast<const struct flock*>(argument)->l_type == F_UNLCK;
            if (DatabaseSystemCalls::PathOf(descriptor).ends_with(".realm") && unlock == s_Unlock &&
                s_Calls.Refuses()) {
                errno = s_Error;
                return -1;
            }
        }
        return ::fcntl(descriptor, command, argument);
    }

    static inline RefusedCalls s_Calls;
    static inline int s_Error = EIO;
    static inline bool s_Unlock = false;

    DatabaseSystemCalls m_Calls;
};

} // namespace Testing
