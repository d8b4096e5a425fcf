#include "world/animator/AnimatorWrapper.h"

#include "base/reflect/Class.h"
#include "platform/engine/SceneObject.h"
#include "world/animator/CustomAnimator.h"
#include "world/animator/EngineAnimator.h"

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
    if (m_Animator) {
        m_Animator->Update();
    }
}

void AnimatorWrapper::InitInEditor(bool custom, Engine::Ref<Engine::SceneObject> object) {
    if (custom == useCustomAnimator && m_Animator) {
        return;
    }
    useCustomAnimator = custom;
    m_Animator = Make(custom, object);
}

void AnimatorWrapper::InitInGame() {
    m_Animator = Make(false, GetSceneObject());
    m_Animator->OnEnable();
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
