#pragma once

#include "base/Event.h"
#include "platform/engine/SceneObject.h"

#include <cstdint>

namespace KVN::UI {

/// Reports the size changes of its rectangle to the scalers below it.
class RectTransformScaleParent final : public Engine::Component {
public:
    Base::Event<> OnSizeChange;

    /// Switches the reports on or off.
    void Init(bool flag) noexcept { m_Flag = flag; }

    static void RegisterType();

private:
    void OnRectSizeChanged() override;

    bool m_Flag = false;
};

/// Scales a rectangle of a fixed design size to its parent's, and again whenever that changes.
class RectTransformScaler final : public Engine::Component {
public:
    /// Expand covers the parent, Shrink fits inside it, and the last stretches each axis on its own.
    enum class MatchMode : int32_t { MatchWidthOrHeight, Expand, Shrink, FollowWidthAndHeight };

    MatchMode matchMode = MatchMode::MatchWidthOrHeight;
    /// 0 follows the width, 1 the height.
    float matchWidthOrHeight = 0;
    /// Whose size changes it follows: its parent, when it has one.
    Engine::Ref<Engine::SceneObject> ParentObj;

    static void RegisterType();

private:
    void OnStart() override { Follow(); }
    void OnEnable() override;
    void OnDestroy() override { Unfollow(); }
    void OnParentChanged() override;

    void Follow();
    void Unfollow();
    void Handle();

    Engine::Ref<RectTransformScaleParent> m_ScaleParent;
};

} // namespace KVN::UI
