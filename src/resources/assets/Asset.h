#pragma once

#include "base/async/Task.h"
#include "base/async/YieldObject.h"
#include "platform/engine/Object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Reflect {
class Type;
}

namespace KVN::ResourceManagement {

class Bundle;

/// The counted handle that every load answers; there is one for each asset path. Holding the pointer keeps nothing
/// loaded: only references do. This base is always done and loads nothing. Main thread only.
///
/// Wait for one with `co_await handle->AsTask()`, or in a routine with `co_yield Base::UntilDone(handle)`.
class Asset : public Base::IYieldObject, public std::enable_shared_from_this<Asset> {
public:
    /// The object's data is freed when the handle is disposed, if its type allows.
    bool assetUnloadable = false;

    Asset(std::string assetPath, std::string bundleName, const Reflect::Type* assetType) noexcept;

    /// Empty once disposed.
    [[nodiscard]] const std::string& assetPath() const noexcept { return m_AssetPath; }
    /// Empty for a path that the manifest does not know.
    [[nodiscard]] const std::string& bundleName() const noexcept { return m_BundleName; }
    /// Null for a scene.
    [[nodiscard]] const Reflect::Type* assetType() const noexcept { return m_AssetType; }
    [[nodiscard]] int32_t references() const noexcept { return m_References; }
    [[nodiscard]] bool disposed() const noexcept { return m_Disposed; }
    /// Null until loaded, after a failure and once disposed.
    [[nodiscard]] Engine::Ref<Engine::Object> asset() const noexcept { return m_Asset; }
    /// The bundle on which this handle holds a reference, or null.
    [[nodiscard]] const std::shared_ptr<Bundle>& request() const noexcept { return m_Request; }

    /// Asking is what advances an asynchronous load, by one step.
    [[nodiscard]] virtual bool isDone() { return true; }
    [[nodiscard]] virtual float progress() const { return 1; }
    /// Done or disposed: what a waiter waits for.
    [[nodiscard]] bool IsDone() final { return m_Disposed || isDone(); }
    /// Checks at once and then once a frame.
    Base::Task<> AsTask();

    virtual void Initialize() {}
    virtual void WaitForComplete() {}
    /// Asks the bundle again for an object that was loaded and has been destroyed since.
    void ReloadIfDestroyed();

    /// Add and remove one reference.
    void Load() noexcept { ++m_References; }
    void Unload();
    /// Keeps the bundle through the next sweep, if this handle is referenced.
    void GCMark();
    void Dispose();

    [[nodiscard]] static bool IsUnloadableType(const Reflect::Type* type);

protected:
    virtual void OnDispose();

    bool m_Disposed = false;
    Engine::Ref<Engine::Object> m_Asset;
    std::shared_ptr<Bundle> m_Request;

private:
    std::string m_AssetPath;
    std::string m_BundleName;
    const Reflect::Type* m_AssetType;
    int32_t m_References = 0;
};

using AssetPtr = std::shared_ptr<Asset>;

} // namespace KVN::ResourceManagement
