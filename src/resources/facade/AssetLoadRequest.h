/*
 * Ties an asset path and an owner to a result that can be fetched at once or by a routine.
 * LoadAsync hands a copy of the request to Run, whose callback stores the object and completes a
 * task that the routine waits on.
 */
#pragma once

#include "base/async/Routine.h"
#include "platform/engine/Waits.h"
#include "resources/facade/ResourceMgr.h"

#include <memory>
#include <string>
#include <utility>

namespace KVN {

/// Remembers one load and its owner. Copies share the result.
template <class T>
class AssetLoadRequest {
public:
    [[nodiscard]] static AssetLoadRequest Get(std::string assetPath, AssetOwner owner) {
        return {std::move(assetPath), std::move(owner)};
    }
    AssetLoadRequest(std::string assetPath, AssetOwner owner)
        : m_AssetPath(std::move(assetPath)), m_Owner(std::move(owner)) {}

    [[nodiscard]] Engine::Ref<T> Object() const noexcept { return *m_Object; }
    void SetObject(Engine::Ref<T> object) noexcept { *m_Object = object; }

    /// Leaves Object as it is.
    Engine::Ref<T> Load() const { return ResourceMgr::Load<T>(m_Owner, m_AssetPath); }
    /// Object is set when the routine ends.
    Base::Routine LoadAsync() const { return Run(*this); }

private:
    // Taken by value, so the routine and its callback outlive the original request, while the
    // shared m_Object still carries the result back to it. When ResourceMgr::LoadAsync answers
    // false, nothing is waited for.
    static Base::Routine Run(AssetLoadRequest request) {
        const Base::CompletionSource<> over;
        const auto arrived = [request, over](Engine::Ref<T> object) mutable {
            request.SetObject(object);
            over.TrySetResult();
        };
        if (ResourceMgr::LoadAsync<T>(request.m_Owner, request.m_AssetPath, arrived)) {
            co_yield Engine::WaitForTask(over.GetTask());
        }
    }

    std::string m_AssetPath;
    AssetOwner m_Owner;
    std::shared_ptr<Engine::Ref<T>> m_Object = std::make_shared<Engine::Ref<T>>();
};

} // namespace KVN
