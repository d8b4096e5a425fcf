#include "content/ProcessState.h"

#include "base/Immortal.h"
#include "content/cache/CacheWatcher.h"
#include "content/manifest/BundleManifestDownloader.h"
#include "content/streaming/StreamingManager.h"
#include "platform/engine/assets/BundleCache.h"

namespace KVN::Content {

Base::Renewals& ProcessStates() {
    static Base::Immortal<Base::Renewals> s_States;
    return *s_States;
}

void StartAfresh() {
    using namespace ResourceManagement;
    // These first let go of what they hold in an orderly way: the scan, the streamed groups' timers and the manifests.
    CacheWatcher::Release();
    StreamingManager::DeInit();
    BundleManifestDownloader::Dispose();
    ProcessStates().RenewAll();
    Engine::BundleCache::ForgetFolders();
}

} // namespace KVN::Content
