#include "platform/RegisterTypes.h"

#include "base/reflect/Type.h"
#include "platform/engine/Animator.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Collider.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/TextAsset.h"
#include "platform/render/RenderTypes.h"
#include "platform/ui/RegisterCanvasTypes.h"
#include "platform/ui/controls/ControlTypes.h"
#include "platform/video/VideoPlayer.h"

#include <mutex>

namespace Engine {

void RegisterTypes() {
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        const Reflect::ModuleScope module("Engine");
        Object::RegisterType();
        Component::RegisterType();
        Transform::RegisterType();
        SceneObject::RegisterType();
        Asset::RegisterType();
        DataAsset::RegisterType();
        TextAsset::RegisterType();
        Animator::RegisterType();
        AudioSource::RegisterType();
        VideoPlayer::RegisterType();
        Collider::RegisterType();
        BoxCollider::RegisterType();
        CapsuleCollider::RegisterType();
        RegisterRenderTypes();
        RegisterCanvasTypes();
        RegisterControlTypes();
    });
}

} // namespace Engine
