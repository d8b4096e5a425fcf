#include "platform/code/SharedObject.h"

#include "base/Exception.h"

#include <fmt/format.h>

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>

namespace Engine::Detail {
namespace {

bool WriteAll(int file, Base::ByteView bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(file, bytes.data(), bytes.size());
        if (written < 0 && errno != EINTR) {
            return false;
        }
        bytes = bytes.subspan(written < 0 ? 0 : static_cast<size_t>(written));
    }
    return true;
}

} // namespace

// The dynamic loader tells objects apart by path, so a descriptor's number must never be used a second time.
std::string MakeMemoryFile(const std::string& name, Base::ByteView bytes) {
    constexpr int Seals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL;
    const int file = memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file < 0 || !WriteAll(file, bytes) || fcntl(file, F_ADD_SEALS, Seals) != 0) {
        const std::string reason = std::generic_category().message(errno);
        if (file >= 0) {
            close(file);
        }
        throw Base::IOException(fmt::format("Cannot hold '{}' in memory: {}", name, reason));
    }
    // Not /proc/self: debuggers and symbolizers open this path from their own process.
    return fmt::format("/proc/{}/fd/{}", getpid(), file);
}

void* OpenSharedObject(const SignedCode& code, const char* entry) {
    // Local, so that two modules may define classes of one name.
    void* object = dlopen(MakeMemoryFile(code.Name, code.Image).c_str(), RTLD_NOW | RTLD_LOCAL);
    void* address = object != nullptr ? dlsym(object, entry) : nullptr;
    if (address == nullptr) {
        const char* reason = dlerror();
        throw Base::InvalidDataException(fmt::format("Cannot load '{}': {}", code.Name, reason ? reason : entry));
    }
    return address;
}

} // namespace Engine::Detail
