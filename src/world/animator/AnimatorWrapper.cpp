/*
 * Owns one animator, custom or engine, and passes the component's lifecycle calls on to it.
 * OnCreate makes and enables it, OnUpdate steps it, and both Init methods swap it through Replace.
 * While a step runs, Replace parks the new animator in m_Replacement and OnUpdate installs it
 * afterwards, so an animator is not destroyed inside its own Update.
 */
#include "world/animator/AnimatorWrapper.h"

#include "base/reflect/Class.h"
#include "platform/engine/SceneObject.h"
#include "world/animator/CustomAnimator.h"
#include "world/animator/EngineAnimator.h"

#include <utility>

namespace VertexAnimation {

void AnimatorWrapper::RegisterType() {
    Reflect::Class<AnimatorWrapper>("VertexAnimation.AnimatorWrapper")
        .Base<Engine::Component>()
        .Field("useCustomAnimator", &AnimatorWrapper::useCustomAnimator)
        .Field("mAnimationData", &AnimatorWrapper::m_AnimationData);
}

std::unique_ptr<AnimatorBase> AnimatorWrapper::Make(bool custom, Engine::Ref<Engine::SceneObject> object) const {
    if (custom) {
        return std::make_unique<CustomAnimator>(object);
    }
    return std::make_unique<EngineAnimator>(object);
}

void AnimatorWrapper::OnCreate() {
    m_Animator = Make(useCustomAnimator, GetSceneObject());
    m_Animator->OnEnable();
}

void AnimatorWrapper::OnDisable() {
    if (m_Animator) {
        m_Animator->OnDisable();
    }
}

void AnimatorWrapper::OnDestroy() {
    if (m_Animator) {
        m_Animator->OnDestroy();
    }
}

void AnimatorWrapper::OnUpdate() {
    if (!m_Animator) {
        return;
    }
    {
        m_Stepping = true;
        // The destructor clears the flag even if Update throws; left set, it would make Replace
        // defer every later swap.
        const struct Done {
            bool& stepping;
            ~Done() { stepping = false; }
        } done{m_Stepping};
        m_Animator->Update();
    }
    // This has to follow the inner scope: with m_Stepping still set, Replace would only park the
    // animator again.
    if (m_Replacement) {
        const bool enable = std::exchange(m_EnableReplacement, false);
        Replace(std::move(m_Replacement), enable);
    }
}

void AnimatorWrapper::Replace(std::unique_ptr<AnimatorBase> animator, bool enable) {
    if (m_Stepping) {
        m_Replacement = std::move(animator);
        m_EnableReplacement = enable;
        return;
    }
    m_Animator = std::move(animator);
    if (enable) {
        m_Animator->OnEnable();
    }
}

void AnimatorWrapper::InitInEditor(bool custom, Engine::Ref<Engine::SceneObject> object) {
    // useCustomAnimator changes at once even when the swap is deferred, so a waiting replacement
    // counts too: a second equal request within one step makes no further animator.
    if (custom == useCustomAnimator && (m_Animator || m_Replacement)) {
        return;
    }
    useCustomAnimator = custom;
    Replace(Make(custom, object), false);
}

void AnimatorWrapper::InitInGame() {
    Replace(Make(false, GetSceneObject()), true);
}

void AnimatorWrapper::RegisterAnimationEventCallback(StringEventCallback onString, IntEventCallback onInt,
                                                     FloatEventCallback onFloat) {
    if (m_Animator) {
        m_Animator->RegisterAnimationEventCallback(std::move(onString), std::move(onInt), std::move(onFloat));
    }
}

void AnimatorWrapper::UnregisterAnimationEventCallback() {
    if (m_Animator) {
        m_Animator->UnregisterAnimationEventCallback();
    }
}

} // namespace VertexAnimation
