#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

namespace Testing {

/// The system calls of the database library's own file layer that a test replaces, to stage a disk or a file system
/// that refuses one call: each is the system's own again once this ends.
class DatabaseSystemCalls {
public:
    DatabaseSystemCalls() = default;
    DatabaseSystemCalls(const DatabaseSystemCalls&) = delete;
    DatabaseSystemCalls& operator=(const DatabaseSystemCalls&) = delete;
    ~DatabaseSystemCalls() {
        for (const char* name : m_Replaced) {
            Layer()->xSetSystemCall(Layer(), name, nullptr);
        }
    }

    /// Makes the layer call `replacement` in place of the system call `name` ("open", "write", "fcntl", ...).
    template <typename Call>
    void Replace(const char* name, Call* replacement) {
        Layer()->xSetSystemCall(Layer(), name, reinterpret_cast<sqlite3_syscall_ptr>(replacement));
        m_Replaced.push_back(name);
    }

    /// The path of the file open under `descriptor`, or "" where it names none.
    static std::string PathOf(int descriptor) {
        std::error_code error;
        std::string path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error);
        return error ? std::string() : path;
    }

private:
    static sqlite3_vfs* Layer() { return sqlite3_vfs_find(nullptr); }

    std::vector<const char*> m_Replaced;
};

} // namespace Testing
