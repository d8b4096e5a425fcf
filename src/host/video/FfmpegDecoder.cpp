#include "host/video/FfmpegDecoder.h"

#include "base/Exception.h"
#include "platform/video/VideoDecoder.h"

#include <dlfcn.h>
#include <filesystem>
#include <fmt/format.h>
#include <mutex>

namespace Host {
namespace {

/// The decoder and the FFmpeg libraries it links live in a module of their own, beside this library. They are large,
/// so the client loads them when its first video opens, and a client that plays none never does.
constexpr const char* ModuleFile = "libkvn_host_ffmpeg.so";
constexpr const char* EntryPoint = "KvnOpenFfmpegVideo";

using OpenFunction = void(const std::string& url, std::unique_ptr<Engine::VideoDecoder>& decoder);

std::filesystem::path ModulePath() {
    Dl_info self{};
    if (dladdr(reinterpret_cast<const void*>(&InstallFfmpegDecoder), &self) == 0 || self.dli_fname == nullptr) {
        return ModuleFile;
    }
    return std::filesystem::path(self.dli_fname).parent_path() / ModuleFile;
}

/// Loads the module once and keeps it for the life of the process; a failure is kept too, and told to every opener.
OpenFunction& LoadModule() {
    static std::once_flag s_Once;
    static OpenFunction* s_Open = nullptr;
    static std::string s_Failure;
    std::call_once(s_Once, [] {
        const std::string path = ModulePath().string();
        void* const module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            s_Failure = fmt::format("Could not load the video decoder: {}", ::dlerror());
            return;
        }
        s_Open = reinterpret_cast<OpenFunction*>(::dlsym(module, EntryPoint));
        if (s_Open == nullptr) {
            s_Failure = fmt::format("The video decoder {} has no entry point {}.", path, EntryPoint);
        }
    });
    if (s_Open == nullptr) {
        throw Base::NotSupportedException(s_Failure);
    }
    return *s_Open;
}

} // namespace

void InstallFfmpegDecoder() {
    Engine::VideoDecoder::InstallDriver([](const std::string& url) {
        std::unique_ptr<Engine::VideoDecoder> decoder;
        LoadModule()(url, decoder);
        return decoder;
    });
}

} // namespace Host
