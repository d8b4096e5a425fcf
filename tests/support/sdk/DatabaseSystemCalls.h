#pragma once

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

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

    /// Makes the layer's writes (write, pwrite, pwrite64) fail where `refuses`, given the file's descriptor, says so
    /// and sets errno; the others are written. One test's writes at a time are refused.
    void RefuseWrites(bool (*refuses)(int descriptor)) {
        s_RefusesWrite = refuses;
        Replace("write", &Write);
        Replace("pwrite", &PWrite);
        Replace("pwrite64", &PWrite64);
    }

    /// The path of the file open under `descriptor`, or "" where it names none.
    static std::string PathOf(int descriptor) {
        std::error_code error;
        std::string path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error);
        return error ? std::string() : path;
    }

private:
    static sqlite3_vfs* Layer() { return sqlite3_vfs_find(nullptr); }
    static ssize_t Write(int descriptor, const void* data, size_t size) {
        return s_RefusesWrite.load()(descriptor) ? -1 : ::write(descriptor, data, size);
    }
    static ssize_t PWrite(int descriptor, const void* data, size_t size, off_t offset) {
        return s_RefusesWrite.load()(descriptor) ? -1 : ::pwrite(descriptor, data, size, offset);
    }
    static ssize_t PWrite64(int descriptor, const void* data, size_t size, off64_t offset) {
        return s_RefusesWrite.load()(descriptor) ? -1 : ::pwrite64(descriptor, data, size, offset);
    }

    static inline std::atomic<bool (*)(int)> s_RefusesWrite = nullptr;

    std::vector<const char*> m_Replaced;
};

/// Which of the calls a test's replacement sees it refuses: from the `at`-th on, `inARow` in a row, as a disk that
/// refuses once and frees again (one) or stays full a while (more). The database library may call from more than one
/// thread, so the count is atomic.
class RefusedCalls {
public:
    void Start(int at, int inARow) {
        m_At = at;
        m_InARow = inARow;
        m_Met = 0;
    }

    /// Counts one more call of the kind refused, and whether it is one of those refused.
    bool Refuses() {
        const int met = ++m_Met;
        return met >= m_At && met < m_At + m_InARow;
    }

    /// Whether the first refused call came; and whether the last of those in a row did.
    [[nodiscard]] bool Met() const { return m_Met >= m_At; }
    [[nodiscard]] bool MetAll() const { return m_Met >= m_At + m_InARow - 1; }

private:
    int m_At = 0;
    int m_InARow = 1;
    std::atomic<int> m_Met = 0;
};

} // namespace Testing
