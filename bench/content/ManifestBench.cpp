#include "content/download/Crc32.h"
#include "content/manifest/BundleManifest.h"
#include "support/Bench.h"

#include <fmt/format.h>
#include <zlib.h>

namespace {

using namespace KVN::ResourceManagement;

constexpr size_t ChecksumBytes = size_t{16} << 20;
constexpr int AssetsPerBundle = 10;

void BundleChecksum(benchmark::State& state) {
    const Base::Bytes bytes(ChecksumBytes, 0x5A);
    Bench::TimeInTurn(
        state, [&] { benchmark::DoNotOptimize(Crc32().Update(bytes).Value()); },
        [&] { benchmark::DoNotOptimize(crc32_z(0, bytes.data(), bytes.size())); });
}
BENCHMARK(BundleChecksum)->UseManualTime();

// Bundles are numbered from here, so that every name has the same length whatever the count: ten times the bundles
// are then ten times the bytes.
constexpr int FirstBundle = 10'000;

Base::Bytes MakeManifest(int bundles) {
    BundleDatas data;
    for (int i = FirstBundle; i < FirstBundle + bundles; ++i) {
        const std::string name = fmt::format("ui.window{}.ab", i);
        const std::string hash = Engine::Hash128::Compute(Base::AsBytes(name)).ToString();
        data.Datas.Add(
            name, std::make_shared<BundleData>(BundleData{
                      .bundleHash = hash,
                      .bundleInPack = true,
                      .bundleDependencies = {fmt::format("ui.window{}.ab", FirstBundle + (i - FirstBundle) / 2)}}));
        for (int asset = 0; asset < AssetsPerBundle; ++asset) {
            data.Names.Add(fmt::format("Assets/Res/UI/Window{}/Icon{}.png", i, asset),
                           std::make_shared<BundleName>(BundleName{name}));
        }
    }
    return BundleDatas::Serialize(data);
}

/// As at start-up: the package's manifest, with a newer one merged over it.
void ParseAndMerge(const Base::Bytes& file) {
    const auto manifest = BundleManifest::Create(file);
    manifest->Merge(BundleManifest::Create(file).get());
    benchmark::DoNotOptimize(manifest->Names().size());
}

// The baseline, timed in turn with it, is a tenth of the size.
void ManifestTenfold(benchmark::State& state) {
    const Base::Bytes large = MakeManifest(5000), small = MakeManifest(500);
    Bench::TimeInTurn(state, [&] { ParseAndMerge(large); }, [&] { ParseAndMerge(small); });
}
BENCHMARK(ManifestTenfold)->UseManualTime();

} // namespace
