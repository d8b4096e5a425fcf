#include "base/io/File.h"
#include "host/simulated/Install.h"
#include "host/simulated/vendors/SoundEngine.h"
#include "integrations/RegisterTypes.h"
#include "integrations/audio/SDKWwiseMgr.h"
#include "pack/Content.h"
#include "platform/engine/Application.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Log.h"
#include "resources/facade/ResourceMgr.h"
#include "support/Bench.h"

#include <filesystem>

#include <unistd.h>

namespace {

using KVN::SDKWwiseMgr;

// Too long for a string to hold in place, so that a copy would show as an allocation.
const std::string Event = "Play_cavalry_charge_impact";

const std::map<std::string, std::string> Files{
    {"Resources/ResourceSettings.asset", R"({"$type": "KVN.ResourceManagement.ResourceSettings"})"},
    {"Resources/WwiseSettings.asset", R"({"$type": "SDK.Wwise.WwiseSettings", "audioRootPath": "Assets"})"},
    {"Assets/WwiseGlobal.prefab", R"({"name": "WwiseGlobal"})"},
    {"Assets/Android/soundBankEvents.audio",
     R"({"events": {")" + Event + R"(": {"bankName": "Battle_cavalry_units"}}})"},
    {"Assets/Android/multilingualSoundBankDics.audio", R"({"languageBanks": {}})"},
    {"Assets/Android/dependenceBank.audio", R"({"dependencies": {"Battle_cavalry_units": ["Battle_shared_impacts"]}})"},
    {"Assets/Android/Init.bytes", "BANK Init"},
    {"Assets/Android/Battle_shared_impacts.bytes", "BANK Impacts"},
    {"Assets/Android/Battle_cavalry_units.bytes", "BANK Cavalry\n" + Event + " loop"}};

void Finish(const Base::Task<>& task) {
    while (!task.IsCompleted()) {
        Engine::FrameLoop::RunFrame();
    }
    task.Result();
}

void LoadBanks() {
    [[maybe_unused]] static const bool s_Loaded = [] {
        const std::string root = std::filesystem::temp_directory_path() / ("kvn-audio-" + std::to_string(getpid()));
        for (const auto& [path, content] : Files) {
            Base::Directory::CreateParent(root + "/" + path);
            Base::File::WriteAtomic(root + "/" + path, content);
        }
        Engine::Log::SetConsoleEnabled(false);
        Engine::Application::Configure(
            {.DataPath = root, .PackagePath = root, .PersistentDataPath = root, .TemporaryCachePath = root});
        Simulated::Install();
        KVN::Integrations::RegisterTypes();
        KVN::Pack::SourceDescription source;
        source.Bundles.push_back({.Name = "audio.ab", .Assets = {"Assets"}});
        KVN::Pack::WritePackage(KVN::Pack::BuildContent(root, {source}), root);
        Finish(KVN::ResourceMgr::Init());
        Finish(SDKWwiseMgr::Init(false));
        SDKWwiseMgr::PlayEvent(Event);
        std::filesystem::remove_all(root);
        return true;
    }();
}

template <class Post>
void PlayAndEnd(benchmark::State& state, Post post) {
    LoadBanks();
    Simulated::SoundEngine& middleware = *Simulated::SoundEngine::Instance();
    middleware.StopAll();
    post(middleware);
    if (middleware.PlayingEvents().empty()) {
        state.SkipWithError("The event does not play.");
    }
    middleware.StopAll();
    const Bench::CountAllocations allocations(state);
    for (auto _ : state) {
        post(middleware);
        middleware.StopAll();
    }
}

void PlayLoadedEvent(benchmark::State& state) {
    PlayAndEnd(state, [](Vendors::SoundEngine&) { SDKWwiseMgr::PlayEvent(Event); });
}
BENCHMARK(PlayLoadedEvent);

/// The middleware's share alone.
void PlayLoadedEvent_Baseline(benchmark::State& state) {
    PlayAndEnd(state,
               [](Vendors::SoundEngine& middleware) { middleware.PostEvent(Event, SDKWwiseMgr::WwiseGlobal()); });
}
BENCHMARK(PlayLoadedEvent_Baseline);

} // namespace
