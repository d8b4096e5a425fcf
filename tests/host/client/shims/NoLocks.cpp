// Loaded ahead of the C library into a client, it stands for a file system that takes no locks, as some network folders
// are, for the lock on the data folder: each flock is refused as the kernel refuses it there, with ENOLCK, or with
// EOPNOTSUPP where KVN_NO_LOCKS_ERROR says so. The byte-range locks of the per-user database are not refused here; the
// storage tests refuse those through the database's own file layer.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/file.h>

extern "C" int flock(int, int) noexcept {
    const char* error = std::getenv("KVN_NO_LOCKS_ERROR");
    errno = error && std::strcmp(error, "EOPNOTSUPP") == 0 ? EOPNOTSUPP : ENOLCK;
    return -1;
}
