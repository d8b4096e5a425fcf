/*
 * Registers the reflected types of the content library once for the process, after those of the
 * core library.
 */
#include "content/RegisterTypes.h"

#include "base/reflect/Type.h"
#include "content/streaming/StreamingSettings.h"
#include "core/RegisterTypes.h"
#include "resources/assets/AssetBinding.h"
#include "resources/assets/AssetMgrProxy.h"
#include "resources/assets/AssetRef.h"
#include "resources/assets/HookSpriteTextures.h"
#include "resources/assets/MultipleSprite.h"
#include "resources/assets/PrefabReplacer.h"
#include "resources/bundles/ResourceSettings.h"
#include "resources/facade/DisplayKeys.h"
#include "resources/web/WebAssetManager.h"

#include <mutex>

namespace KVN::Content {

void RegisterTypes() {
    static std::once_flag s_Once;
    // Callers that arrive during the registration wait until it is finished, so the types are in
    // place when any call returns. If it throws, the next call tries again.
    std::call_once(s_Once, [] {
        Core::RegisterTypes();
        // This object lives until the lambda ends, so the registrations below run while it exists,
        // and those of the core have already run before it.
        const Reflect::ModuleScope module("KVN.Content");
        ResourceManagement::ResourceSettings::RegisterType();
        StreamingSettings::RegisterType();
        ResourceManagement::AssetBinding::RegisterType();
        ResourceManagement::AssetMgrProxy::RegisterType();
        ResourceManagement::AssetRef::RegisterType();
        ResourceManagement::HookSpriteTextures::RegisterType();
        ResourceManagement::MultipleSprite::RegisterType();
        PrefabReplacer::RegisterType();
        WebAssetManager::RegisterType();
        Displaykey::RegisterTypes();
    });
}

} // namespace KVN::Content
