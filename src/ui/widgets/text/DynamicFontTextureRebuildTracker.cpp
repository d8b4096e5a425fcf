/*
 * Gathers font rebuilds into one refresh: the event just sets a flag, and the next late update
 * marks the texts dirty.
 */
#include "ui/widgets/text/DynamicFontTextureRebuildTracker.h"

#include "base/reflect/Class.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/Text.h"

#include <utility>

namespace KVN::UI {

void DynamicFontTextureRebuildTracker::OnCreate() {
    Engine::Font::TextureRebuilt.Add({this, &DynamicFontTextureRebuildTracker::OnTextureRebuilt});
}

void DynamicFontTextureRebuildTracker::OnDestroy() {
    // The event is static and outlives this component, so the hook must go with it.
    Engine::Font::TextureRebuilt.Remove({this, &DynamicFontTextureRebuildTracker::OnTextureRebuilt});
}

void DynamicFontTextureRebuildTracker::OnLateUpdate() {
    // Cleared before the loop, so a rebuild during the refresh counts for the next update.
    if (!std::exchange(m_WasRebuilt, false)) {
        return;
    }
    for (const auto& text : GetComponentsInChildren<Engine::Text>()) {
        if (text) {
            text->SetAllDirty();
        }
    }
}

void DynamicFontTextureRebuildTracker::RegisterType() {
    Reflect::Class<DynamicFontTextureRebuildTracker>().Base<Engine::Component>();
}

} // namespace KVN::UI
