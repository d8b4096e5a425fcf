#pragma once

#include "platform/engine/SceneObject.h"
#include "ui/widgets/text/KVNRichText.h"
#include "ui/widgets/text/KVNTextManager.h"

namespace Testing {

/// A rich text that knows "[1#a]" and the grinning face, for programs that load no assets.
inline Engine::Ref<KVN::UI::KVNRichText> MakeBareChat() {
    KVN::UI::SpriteInforGroup group;
    group.ListSpriteInfor.emplace_back().Uv.resize(4);
    KVN::UI::KVNTextManager::IndexSpriteInfo() = {{0, {{"1F600", group}}}, {1, {{"a", group}}}};
    const auto root = Engine::SceneObject::Create();
    root->AddComponent<KVN::UI::KVNTextManager>();
    return Engine::RectTransform::Create("Text", root->GetTransform())
        ->GetSceneObject()
        ->AddComponent<KVN::UI::KVNRichText>();
}

} // namespace Testing
