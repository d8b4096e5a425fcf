#pragma once

#include <csignal>

#include <sys/resource.h>

namespace Testing {

/// While it lives, files of this process can grow by no byte: every write fails as on a full disk.
class NoSpace {
public:
    NoSpace() {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_Was);
        rlimit none = m_Was;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    NoSpace(const NoSpace&) = delete;
    NoSpace& operator=(const NoSpace&) = delete;
    ~NoSpace() { setrlimit(RLIMIT_FSIZE, &m_Was); }

private:
    rlimit m_Was{};
};

} // namespace Testing
