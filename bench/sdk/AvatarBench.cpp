// An avatar asked for while its cache file is fresh, against reading that file's bytes; a hit must allocate nothing.
#include "base/io/File.h"
#include "base/text/Format.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "sdk/services/files/SDKFileServer.h"
#include "support/Bench.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace NYX {
namespace {

/// A 64-bit id as text, longer than any text kept inline.
constexpr const char* Character = "9223372036854775001";
constexpr size_t PictureBytes = 24 * 1024;

/// A player's cache folder that goes with the scope, holding one fresh avatar.
struct CachedAvatar {
    const std::string Path = std::filesystem::temp_directory_path() / Base::Format("kvn-avatar-bench-{0}", getpid());

    CachedAvatar() {
        Engine::Log::SetConsoleEnabled(false);
        Engine::Application::Configure({.PersistentDataPath = Path, .TemporaryCachePath = Path});
        auto avatar = std::make_shared<Avatar>();
        avatar->code = 200;
        avatar->url = "https://cdn.example/q9/" + std::string(Character) + "/permanent/avatar?nyxTimestamp=1718409600";
        avatar->avatarId = "";
        avatar->avatarFrameId = "";
        avatar->data = Base::Bytes(PictureBytes, 0x5A);
        avatar->CacheExpiryTimeSec = std::numeric_limits<int32_t>::max();
        SDKFileServer::CacheAvatar(Character, avatar);
    }
    ~CachedAvatar() { Base::Directory::Delete(Path); }
};

void AvatarCacheHit(benchmark::State& state) {
    const CachedAvatar cache;
    // The game holds the id as a text already.
    const std::string character = Character;
    int served = 0;
    const auto answered = [&served](bool, int, const std::string&, const AvatarPtr& avatar) { served += bool(avatar); };
    SDKFileServer::DownloadAvatar(character, 0, answered);
    {
        const Bench::CountAllocations allocations(state);
        for (auto _ : state) {
            SDKFileServer::DownloadAvatar(character, 0, answered);
        }
    }
    if (served != static_cast<int>(state.iterations()) + 1) {
        state.SkipWithError("an avatar was not served from the cache");
    }
}

// What the hit would cost were the file read each time: its bytes alone, not yet decoded.
void AvatarCacheHit_Baseline(benchmark::State& state) {
    const CachedAvatar cache;
    const std::string file = SDKFileServer::FetchAvatarCacheFilePath(Character).value();
    const Bench::CountAllocations allocations(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Base::File::ReadBytes(file));
    }
}

BENCHMARK(AvatarCacheHit);
BENCHMARK(AvatarCacheHit_Baseline);

} // namespace
} // namespace NYX
