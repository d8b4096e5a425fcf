/*
 * Keeps the one function with which the whole process opens videos, behind a mutex, and passes
 * each request for a decoder to it.
 */
#include "platform/video/VideoDecoder.h"

#include "base/Exception.h"
#include "base/Immortal.h"

#include <mutex>

namespace Engine {
namespace {

struct Driver {
    std::mutex Mutex;
    VideoDecoder::Opener Open;
};

Driver& TheDriver() {
    static Base::Immortal<Driver> s_Driver;
    return *s_Driver;
}

} // namespace

void VideoDecoder::InstallDriver(Opener opener) {
    const std::lock_guard lock(TheDriver().Mutex);
    TheDriver().Open = std::move(opener);
}

std::unique_ptr<VideoDecoder> VideoDecoder::Open(const std::string& url) {
    std::unique_lock lock(TheDriver().Mutex);
    const Opener open = TheDriver().Open;
    // The copy is called without the lock, so a slow open holds up no other thread.
    lock.unlock();
    if (!open) {
        throw Base::NotSupportedException("This host has no video driver.");
    }
    return open(url);
}

} // namespace Engine
