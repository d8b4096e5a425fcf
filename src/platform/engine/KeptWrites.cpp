#include "platform/engine/KeptWrites.h"

#include "base/Immortal.h"
#include "base/io/KeptFile.h"
#include "platform/engine/PeriodicTimer.h"

namespace Engine {
namespace {

/// Ticks while some write is held.
PeriodicTimer& RetryTimer() {
    static Base::Immortal<PeriodicTimer> s_Timer(std::chrono::seconds(KeptWrites::RetrySeconds), [] {
        if (Base::KeptFile::RetryHeld() == 0) {
            RetryTimer().Stop();
            // A write may have been held between the retry and the stop, its own start of the timer then undone.
            if (Base::KeptFile::RetryHeld() != 0) {
                RetryTimer().Start();
            }
        }
    });
    return *s_Timer;
}

} // namespace

bool KeptWrites::WriteOrHold(const std::string& path, Base::ByteView bytes, std::string* why, Base::FileRights rights,
                             std::exception_ptr* refusal) {
    if (Base::KeptFile::WriteOrHold(path, bytes, why, rights, refusal)) {
        return true;
    }
    RetryTimer().Start();
    return false;
}

bool KeptWrites::WriteOrHold(const std::string& path, std::string_view text, std::string* why) {
    return WriteOrHold(path, Base::AsBytes(text), why);
}

} // namespace Engine
