#pragma once

#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <sys/types.h>
#include <unistd.h>

namespace Testing {

/// While it lives, the database library's own file layer meets a full or failing disk (`error`) at one write of a
/// database's journal, the `at`-th of this process from then on, and at that one alone, as a disk that fills and frees
/// again does.
class JournalWriteRefused {
public:
    JournalWriteRefused(int at, int error) {
        s_At = at;
        s_Met = 0;
        s_Error = error;
        Layer()->xSetSystemCall(Layer(), "write", reinterpret_cast<sqlite3_syscall_ptr>(&Write));
        Layer()->xSetSystemCall(Layer(), "pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&PWrite));
        Layer()->xSetSystemCall(Layer(), "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&PWrite64));
    }
    JournalWriteRefused(const JournalWriteRefused&) = delete;
    JournalWriteRefused& operator=(const JournalWriteRefused&) = delete;
    ~JournalWriteRefused() {
        for (const char* call : {"write", "pwrite", "pwrite64"}) {
            Layer()->xSetSystemCall(Layer(), call, nullptr);
        }
    }

    /// Whether that write came, and was refused.
    [[nodiscard]] static bool Met() { return s_Met >= s_At; }

private:
    static sqlite3_vfs* Layer() { return sqlite3_vfs_find(nullptr); }
    /// Whether this write is the one refused.
    static bool Refuses(int descriptor) {
        std::error_code error;
        const std::string path =
            std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error).string();
        if (error || !path.ends_with("-journal") || ++s_Met != s_At) {
            return false;
        }
        errno = s_Error;
        return true;
    }
    static ssize_t Write(int descriptor, const void* data, size_t size) {
        return Refuses(descriptor) ? -1 : ::write(descriptor, data, size);
    }
    static ssize_t PWrite(int descriptor, const void* data, size_t size, off_t offset) {
        return Refuses(descriptor) ? -1 : ::pwrite(descriptor, data, size, offset);
    }
    static ssize_t PWrite64(int descriptor, const void* data, size_t size, off64_t offset) {
        return Refuses(descriptor) ? -1 : ::pwrite64(descriptor, data, size, offset);
    }

    static inline int s_At = 0;
    static inline int s_Met = 0;
    static inline int s_Error = ENOSPC;
};

} // namespace Testing
