// Loaded ahead of the C library into a client, it stands for a file system that takes no locks, as some network folders
// are: every lock is refused as the kernel refuses it there, with ENOLCK, or with EOPNOTSUPP where
// KVN_NO_LOCKS_ERROR says so.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/file.h>

extern "C" int flock(int, int) noexcept {
    const char* error = std::getenv("KVN_NO_LOCKS_ERROR");
    errno = error && std::strcmp(error, "EOPNOTSUPP") == 0 ? EOPNOTSUPP : ENOLCK;
    return -1;
}
