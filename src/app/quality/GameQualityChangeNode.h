#pragma once

#include "app/quality/GameQuality.h"
#include "platform/engine/SceneObject.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace KVN::LOD {

/// A level that nodes may follow in place of the global one. It is neither applied nor saved, and once set it stays.
class QualityRedirect {
public:
    using Level = GameQuality::RenderQuality;

    static inline Base::Event<Level, Level> QualityChanged;

    /// The global level until it is set.
    [[nodiscard]] static Level RenderQuality();
    static void SetRenderQuality(Level value);

    static void RegisterQualityChangeHandler(IGameQualityChangeHandler* handler);
    static void UnregisterQualityChangeHandler(IGameQualityChangeHandler* handler);
    static void NotifyQualityChanged(Level from, Level to);
};

/// Holds a list of objects for each of the low, medium and high levels, and shows the one that fits.
class GameQualityChangeNode final : public Engine::Component, public IGameQualityChangeHandler {
public:
    using Layer = std::vector<Engine::Ref<Engine::SceneObject>>;
    using BeforeApply = std::function<void(bool active)>;

    void OnQualityChanged(GameQuality::RenderQuality from, GameQuality::RenderQuality to) override;
    /// Switches every layer off, and then that level's on.
    void ApplyQuality(GameQuality::RenderQuality quality);
    void SetActive(const Layer& list, bool active);

    /// Called before the object is switched, if the layout sets "m_CloseScritp". An object keeps its first callback.
    void RegisterBeforeApplyGameQuality(Engine::Ref<Engine::SceneObject> obj, BeforeApply callback);
    void UnregisterBeforeApplyGameQuality(Engine::Ref<Engine::SceneObject> obj);

    static void RegisterType();

private:
    void OnEnable() override;
    void OnDisable() override;

    Layer m_LayerLow;
    Layer m_LayerMedium;
    Layer m_LayerHigh;
    bool m_CloseScritp = false;
    bool m_EnableQualityRedirect = false;
    /// By the object's id.
    std::unordered_map<int64_t, BeforeApply> m_BeforeApplyGameQuality;
};

} // namespace KVN::LOD
