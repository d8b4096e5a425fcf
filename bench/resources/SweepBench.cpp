#include "content/RegisterTypes.h"
#include "pack/Content.h"
#include "platform/engine/Application.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/assets/TextAsset.h"
#include "resources/assets/AssetManager.h"
#include "resources/bundles/BundleManager.h"
#include "support/Bench.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

using namespace KVN;
using namespace KVN::ResourceManagement;

constexpr int MaxHandles = 10000;
constexpr int AssetsPerBundle = 2;
constexpr int SharedBundles = 16;

std::string AssetPath(int index) {
    return fmt::format("Assets/Text{}.txt", index);
}

std::string NameOfBundle(int index) {
    return fmt::format("text{}.ab", index);
}

/// A package on disk whose bundles each depend on one of the first few, and its manifest in use.
class Package {
public:
    Package() : m_Root(std::filesystem::temp_directory_path() / fmt::format("kvn-sweep-{}", getpid())) {
        std::filesystem::create_directories(m_Root / "Assets");
        Engine::Application::Configure({.DataPath = m_Root, .PackagePath = m_Root, .PersistentDataPath = m_Root});
        Content::RegisterTypes();

        Pack::SourceDescription source;
        for (int bundle = 0; bundle < MaxHandles / AssetsPerBundle; ++bundle) {
            Pack::BundleDescription& description = source.Bundles.emplace_back();
            description.Name = NameOfBundle(bundle);
            if (bundle >= SharedBundles) {
                description.Dependencies = {NameOfBundle(bundle % SharedBundles)};
            }
            for (int asset = bundle * AssetsPerBundle; asset < (bundle + 1) * AssetsPerBundle; ++asset) {
                std::ofstream(m_Root / AssetPath(asset)) << asset;
                description.Assets.push_back(AssetPath(asset));
            }
        }
        const auto built = Pack::BuildContent(m_Root, {source});
        Pack::WritePackage(built, m_Root);
        BundleManager::Manifest()->ReadFromData(&built.front().Manifest);
    }
    ~Package() { std::filesystem::remove_all(m_Root); }

private:
    std::filesystem::path m_Root;
};

/// A real sweep comes seconds after the loads. Without this the small case would run from the processor's caches and
/// the large one from memory, and their ratio would measure that difference.
void EvictProcessorCaches() {
    static std::vector<uint8_t> s_Ballast(size_t{256} << 20);
    for (size_t index = 0; index < s_Ballast.size(); index += 64) {
        ++s_Ballast[index];
    }
    benchmark::ClobberMemory();
}

/// Makes ready a sweep over `handles` handles: the first half stay in use, and the other half are loaded and released.
/// Whatever an earlier sweep left is unloaded first, so that each sweep finds only its own handles.
void PrepareSweep(benchmark::State& state, int handles) {
    AssetManager::UnloadAll();
    BundleManager::UnloadAllBundles(true);
    Engine::FrameLoop::RunFrame();
    for (int index = 0; index < handles / 2; ++index) {
        AssetManager::LoadAsset<Engine::TextAsset>(AssetPath(index));
    }
    for (int index = handles / 2; index < handles; ++index) {
        const auto handle = AssetManager::LoadAsset<Engine::TextAsset>(AssetPath(index));
        if (!handle->asset()) {
            state.SkipWithError("An asset did not load.");
        }
        handle->Unload();
    }
    EvictProcessorCaches();
}

// The baseline is a tenth of the size, swept in turn with it.
void SweepTenfold(benchmark::State& state) {
    static const Package s_Package;
    Bench::TimeInTurn(
        state, [] { AssetManager::Collect(); }, [] { AssetManager::Collect(); },
        [&] { PrepareSweep(state, MaxHandles); }, [&] { PrepareSweep(state, MaxHandles / 10); });
    AssetManager::UnloadAll();
    BundleManager::UnloadAllBundles(true);
}
BENCHMARK(SweepTenfold)->UseManualTime()->Iterations(20);

} // namespace
