/*
 * Counts the references to one asset and lets go of its object on disposal. Dropping the last
 * reference frees nothing at once: it arms the sweep, and a handle without references no longer
 * marks its bundle.
 */
#include "resources/assets/Asset.h"

#include "base/reflect/Type.h"
#include "platform/engine/Log.h"
#include "platform/engine/Waits.h"
#include "platform/engine/assets/TextAsset.h"
#include "resources/assets/AssetCollectUtility.h"
#include "resources/bundles/Bundle.h"

namespace KVN::ResourceManagement {

Asset::Asset(std::string assetPath, std::string bundleName, const Reflect::Type* assetType) noexcept
    : m_AssetPath(std::move(assetPath)), m_BundleName(std::move(bundleName)), m_AssetType(assetType) {}

Base::Task<> Asset::AsTask() {
    while (!IsDone()) {
        co_await Engine::NextFrame();
    }
}

void Asset::ReloadIfDestroyed() {
    // An id other than 0 with a null object means loaded and then destroyed; a handle that never
    // had an object is left alone.
    if (m_Request && m_Asset.Id() != 0 && !m_Asset) {
        m_Asset = m_Request->LoadAsset(m_AssetPath, m_AssetType);
    }
}

void Asset::Unload() {
    if (--m_References > 0) {
        return;
    }
    AssetCollectUtility::AssetModified = true;
    if (m_References < 0) {
        Engine::Log::Error("[Asset] Asset " + m_AssetPath + " ref count less than 0");
    }
}

void Asset::GCMark() {
    if (m_References > 0 && m_Request) {
        m_Request->GCMark();
    }
}

void Asset::Dispose() {
    // Runs first, while the object and the path are still there to be used.
    OnDispose();
    m_AssetPath.clear();
    m_Disposed = true;
    m_Asset = nullptr;
}

bool Asset::IsUnloadableType(const Reflect::Type* type) {
    return type && type->Info() == typeid(Engine::TextAsset);
}

void Asset::OnDispose() {
    Engine::Object* object = m_Asset;
    // The object's actual class must be TextAsset itself; a derived one does not match.
    if (object && assetUnloadable && IsUnloadableType(Reflect::Find(typeid(*object)))) {
        Engine::UnloadAsset(object);
    }
}

} // namespace KVN::ResourceManagement
