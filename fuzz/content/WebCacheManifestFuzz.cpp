// The web image cache's manifest is a file the device keeps: any bytes are read as far as they are whole, and what is
// read comes back unchanged from being written.
#include "platform/engine/Log.h"
#include "resources/web/WebAssetsCachingManifest.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine::Log::SetConsoleEnabled(false);
    KVN::WebAssetsCachingManifest read;
    read.Read({data, size});
    const Base::Bytes written = read.Write();
    KVN::WebAssetsCachingManifest again;
    again.Read(written);
    if (again.Write() != written || again.assetCaches.size() != read.assetCaches.size()) {
        std::abort();
    }
    for (const KVN::WebAssetCache& entry : read.assetCaches) {
        if (!again.IsVersionCached(entry.url, entry.version)) {
            std::abort();
        }
    }
    return 0;
}
