// Loaded ahead of the C library into a client, it stands for a file system that takes no locks, as some network folders
// are: every lock is refused as the kernel refuses it there.
#include <cerrno>
#include <sys/file.h>

extern "C" int flock(int, int) noexcept {
    errno = ENOLCK;
    return -1;
}
