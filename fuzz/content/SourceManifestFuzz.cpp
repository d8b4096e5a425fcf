// Any bytes are refused or give a source list, whose versions are numbers or fail as such.
#include "RoundTrip.h"
#include "content/manifest/BundleSourceManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto list = Fuzz::ReadAndRoundTrip<KVN::ResourceManagement::BundleSourceManifest>({data, size});
    for (size_t i = 0; list && i < list->sources.size(); ++i) {
        try {
            static_cast<void>(list->sources[i]->LatestVersion());
        } catch (const Base::FormatException&) {
        } catch (const Base::OverflowException&) {
        }
    }
    return 0;
}
