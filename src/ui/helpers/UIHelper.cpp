/*
 * Looks up parts of a scene tree by path and changes their state, listeners, pictures and texts,
 * or copies them. The functions are free and keep no state of their own. Listener calls go through
 * ListenerOn or ListenerAt, grey tints through SetGrey, and the three cloning functions end in
 * CloneAndSetParent. SetImage leaves the loading to ResourceMgr, while SetImageWithSlice loads
 * within the call and may leave a retry behind that outlives it.
 */
#include "ui/helpers/UIHelper.h"

#include "base/TypeName.h"
#include "config/components/KeyBoundText.h"
#include "core/common/Scene.h"
#include "core/log/D.h"
#include "platform/engine/assets/Instantiate.h"
#include "platform/render/Sprite.h"
#include "platform/ui/controls/Selectable.h"
#include "platform/ui/text/Text.h"
#include "resources/assets/ImageLoadSessionManager.h"
#include "resources/facade/ResourceMgr.h"
#include "ui/widgets/events/EventTriggerListener.h"
#include "ui/widgets/image/KVNImage.h"

#include <algorithm>

namespace KVN::UI::UIHelper {

using Engine::Ref;
using Engine::SceneObject;

namespace {

// A null object is answered with null and no log entry, because the message needs the object's
// name. ListenerAt logs in that case too.
Ref<EventTriggerListener> ListenerOn(SceneObject* gameObject) {
    const auto listener = GetComponent<EventTriggerListener>(gameObject);
    if (!listener && gameObject) {
        D::Error("Component {0} not found on {1}", Base::FullTypeName(typeid(EventTriggerListener)),
                 gameObject->Name());
    }
    return listener;
}

Ref<EventTriggerListener> ListenerAt(SceneObject* gameObject, std::string_view path) {
    const auto listener = GetComponent<EventTriggerListener>(gameObject, path);
    if (!listener) {
        D::Error("Component {0} not found", Base::FullTypeName(typeid(EventTriggerListener)));
    }
    return listener;
}

// KVNImage carries its own grey state, other images go through the static functions. The cast of a
// null sprite fails as well, so null also takes the second branch.
void SetGrey(Engine::Image* sprite, bool grey) {
    if (auto* image = dynamic_cast<KVNImage*>(sprite)) {
        image->SetGrey(grey);
    } else {
        grey ? KVNImage::SetSpriteGrey(sprite) : KVNImage::SetSpriteNormal(sprite);
    }
}

} // namespace

Ref<SceneObject> GetChildByPath(SceneObject* root, std::string_view path, bool fuzzy) {
    if (!root) {
        return nullptr;
    }
    const auto child = Common::FindChildByPath(root->GetTransform(), path, fuzzy);
    return child ? child->GetSceneObject() : nullptr;
}

void TryActiveObj(SceneObject* obj, bool isActive) {
    // ActiveSelf is the object's own flag, so an object that is off only because of its parent
    // still counts as active here and is left alone.
    if (obj && obj->ActiveSelf() != isActive) {
        obj->SetActive(isActive);
    }
}

void TryEnableObj(Engine::Component* com, bool isEnable) {
    if (com && com->Enabled() != isEnable) {
        com->SetEnabled(isEnable);
    }
}

void SetSelectable(SceneObject* go, std::string_view childPath, bool flag) {
    if (const auto selectable = GetComponent<Engine::Selectable>(go, childPath)) {
        selectable->SetInteractable(flag);
    }
}

void AddListener(SceneObject* gameObject, EventTriggerType type, UIEvent::Handler handler) {
    if (const auto listener = ListenerOn(gameObject)) {
        listener->AddListener(type, std::move(handler));
    }
}

void AddListener(SceneObject* gameObject, EventTriggerType type, std::string_view path, UIEvent::Handler handler) {
    if (const auto listener = ListenerAt(gameObject, path)) {
        listener->AddListener(type, std::move(handler));
    }
}

void RemoveListener(SceneObject* gameObject, EventTriggerType type) {
    if (const auto listener = ListenerOn(gameObject)) {
        listener->RemoveListener(type);
    }
}

Ref<EventTriggerListener> ClearListener(SceneObject* gameObject, EventTriggerType type, std::string_view path) {
    const auto listener = ListenerAt(gameObject, path);
    if (listener) {
        listener->RemoveListener(type);
    }
    return listener;
}

void SetImage(Engine::Image* image, std::string_view assetPath, const AssetOwner& owner) {
    ResourceMgr::LoadImage(owner, image, assetPath, true, true);
}

void SetImageWithSlice(Engine::Image* image, std::string_view assetPath, const AssetOwner& owner) {
    if (!image) {
        return;
    }
    // Also cancels an earlier load into the image that has not arrived yet: the last asked for wins.
    ResourceManagement::ImageLoadSessionManager::UpdateLoadingSession(image, std::string(assetPath));
    const Ref<Engine::Sprite> sprite = ResourceMgr::LoadSprite(owner, assetPath);
    image->SetSprite(sprite);
    const std::vector<std::string> paths{std::string(assetPath)};
    // The default sprite stands for a load that failed. A retry is arranged only if the path is
    // also being fetched again; otherwise the default sprite simply stays on the image.
    if (sprite != ResourceMgr::DefaultSprite() || !ResourceMgr::RefetchingFor(paths)) {
        return;
    }
    // The sprite's bundle had its copy found damaged, and its reads fail until the new one is in place: the sprite is
    // set then, unless the image or its owner is gone, or the image was given another sprite meanwhile.
    const AssetOwner waiter = owner ? owner : AssetOwner(image);
    // The path is captured as a string because `assetPath` is a view whose buffer may be gone when
    // the callback runs. The image is held as a Ref, so that it can be tested again at that time.
    ResourceMgr::RunOnceRefetched(waiter, paths, [image = Ref<Engine::Image>(image), path = paths[0], owner, sprite] {
        if (!image || image->GetSprite() != sprite ||
            !ResourceManagement::ImageLoadSessionManager::ValidateLoadingSession(image, path)) {
            return true;
        }
        const Ref<Engine::Sprite> found = ResourceMgr::LoadSprite(owner, path);
        image->SetSprite(found);
        // False reports that even this load gave the default sprite. The image then still shows
        // the sprite that was captured, so another run of the callback would get past the first
        // test again.
        return found != ResourceMgr::DefaultSprite();
    }).Forget();
}

void SetSpriteGrey(Engine::Image* sprite) {
    SetGrey(sprite, true);
}

void SetSpriteNormal(Engine::Image* sprite) {
    SetGrey(sprite, false);
}

void SetItemGrey(SceneObject* item, bool grey) {
    for (const char* name : {"sp_icon", "sp_bg"}) {
        SetGrey(GetComponent<KVNImage>(item, name), grey);
    }
}

void SetText(SceneObject* gameObject, std::string_view childPath, std::string content) {
    // The text is moved only when a control takes it. Of the text setters here, this is the one
    // that reports a missing control.
    if (const auto text = GetComponent<Engine::Text>(gameObject, childPath)) {
        text->SetText(std::move(content));
    } else {
        D::Error("[UIHelper] Text component on {0} not found", childPath);
    }
}

void SetButtonText(SceneObject* buttonObj, const std::string& txt) {
    const auto find = [&](const char* name) { return GetComponent<Engine::Text>(buttonObj, name); };
    // Up to three labels take the same string, so it is copied into each and not moved.
    for (const auto& text : {find("txt1"), find("txt2"), find("txt3")}) {
        if (text) {
            text->SetText(txt);
        }
    }
}

void SetButtonUniformText(SceneObject* buttonObj, std::string txt) {
    if (const auto text = GetComponent<UniformText>(buttonObj, "UniformText")) {
        text->SetText(std::move(txt));
    }
}

Ref<SceneObject> Clone(SceneObject* go) {
    if (!go) {
        return nullptr;
    }
    // A loaded template's parent is inert and cannot take a live child.
    const auto parent = go->GetTransform()->Parent();
    return CloneAndSetParent(go, parent && !go->IsInert() ? parent->GetSceneObject() : nullptr);
}

Ref<SceneObject> CloneWithoutSetParent(SceneObject* go) {
    return CloneAndSetParent(go, nullptr);
}

Ref<SceneObject> CloneAndSetParent(SceneObject* go, SceneObject* parent) {
    if (!go) {
        return nullptr;
    }
    const Ref<SceneObject> copy = Engine::Instantiate(go, parent ? parent->GetTransform() : nullptr);
    const auto from = go->GetTransform();
    const auto to = copy->GetTransform();
    // The local values are copied once the copy has its parent, so they count from the new parent:
    // a source at local (10, 0) under one object ends up at local (10, 0) under the other,
    // wherever that lies.
    to->SetLocalPosition(from->LocalPosition());
    to->SetLocalRotation(from->LocalRotation());
    to->SetLocalScale(from->LocalScale());
    return copy;
}

void SetParent(SceneObject* go, SceneObject* parent) {
    if (go) {
        go->GetTransform()->SetParent(parent ? parent->GetTransform() : nullptr);
    }
}

void CreateGameObject(Engine::Transform* par, SceneObject* cloneItem, int count,
                      const std::function<void(Ref<Engine::Transform>)>& callBack) {
    if (!par) {
        return;
    }
    // Counted before any copy is made, so that the last loop touches only children that were there
    // already. With 2 children and a count of 4, copies are made at i = 2 and i = 3; with 5
    // children and a count of 3, none is made and children 3 and 4 are switched off.
    const int existing = par->ChildCount();
    for (int i = 0; i < count; ++i) {
        if (i >= existing) {
            CloneAndSetParent(cloneItem, par->GetSceneObject());
        }
        // The child count is read again because a null `cloneItem` adds nothing, and index `i` may
        // then not exist.
        if (callBack && i < par->ChildCount()) {
            callBack(par->GetChild(i));
        }
    }
    // A negative count starts at 0 and so switches off every old child. The upper bound is taken
    // anew, since the callback may have removed children meanwhile.
    for (int i = std::max(count, 0); i < std::min(existing, par->ChildCount()); ++i) {
        par->GetChild(i)->GetSceneObject()->SetActive(false);
    }
}

} // namespace KVN::UI::UIHelper
