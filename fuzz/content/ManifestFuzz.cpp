// Any bytes are refused or give a manifest that can be merged and queried.
#include "RoundTrip.h"
#include "content/manifest/BundleManifest.h"

using namespace KVN::ResourceManagement;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = Fuzz::ReadAndRoundTrip<BundleDatas>({data, size});
    BundleManifest manifest;
    try {
        manifest.ReadFromData(file.get());
    } catch (const Base::ArgumentException&) {
        return 0;
    }
    BundleManifest merged;
    merged.Merge(&manifest).Merge(&manifest);
    for (const auto& [path, name] : manifest.Names()) {
        if (merged.GetBundleName(path) != name) {
            std::abort();
        }
    }
    return 0;
}
