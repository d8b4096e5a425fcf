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
    for (auto _ : state) {
        benchmark::DoNotOptimize(Crc32().Update(bytes).Value());
    }
}
BENCHMARK(BundleChecksum);

void BundleChecksum_Baseline(benchmark::State& state) {
    const Base::Bytes bytes(ChecksumBytes, 0x5A);
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc32_z(0, bytes.data(), bytes.size()));
    }
}
BENCHMARK(BundleChecksum_Baseline);

Base::Bytes MakeManifest(int bundles) {
    BundleDatas data;
    for (int i = 0; i < bundles; ++i) {
        const std::string name = fmt::format("ui.window{}.ab", i);
        const std::string hash = Engine::Hash128::Compute(Base::AsBytes(name)).ToString();
        data.Datas.Add(name, std::make_shared<BundleData>(
                                 BundleData{.bundleHash = hash,
                                            .bundleInPack = true,
                                            .bundleDependencies = {fmt::format("ui.window{}.ab", i / 2)}}));
        for (int asset = 0; asset < AssetsPerBundle; ++asset) {
            data.Names.Add(fmt::format("Assets/Res/UI/Window{}/Icon{}.png", i, asset),
                           std::make_shared<BundleName>(BundleName{name}));
        }
    }
    return BundleDatas::Serialize(data);
}

/// As at start-up: the package's manifest, with a newer one merged over it.
void ParseAndMerge(benchmark::State& state, int bundles) {
    const Base::Bytes file = MakeManifest(bundles);
    for (auto _ : state) {
        const auto manifest = BundleManifest::Create(file);
        manifest->Merge(BundleManifest::Create(file).get());
        benchmark::DoNotOptimize(manifest->Names().size());
    }
}

// The baseline is a tenth of the size.
void ManifestTenfold(benchmark::State& state) {
    ParseAndMerge(state, 5000);
}
BENCHMARK(ManifestTenfold);

void ManifestTenfold_Baseline(benchmark::State& state) {
    ParseAndMerge(state, 500);
}
BENCHMARK(ManifestTenfold_Baseline);

} // namespace
