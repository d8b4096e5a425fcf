#include "ui/widgets/controls/KVNContentSizeFitter.h"

#include "base/reflect/Class.h"
#include "platform/engine/Time.h"
#include "platform/ui/layout/LayoutRebuilder.h"

namespace KVN::UI {

void KVNContentSizeFitter::OnRectSizeChanged() {
    if (!IsActive() || !GetRectTransform()->HasChanged()) {
        return;
    }
    // The frame is noted first, because the rebuild may resize this rectangle again.
    const auto parent = GetRectTransform()->ParentRect();
    if (parent && Change(m_LastFrameCount, Engine::Time::FrameCount())) {
        Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(parent);
    }
}

void KVNContentSizeFitter::RegisterType() {
    Reflect::Class<KVNContentSizeFitter>().Base<Engine::ContentSizeFitter>();
}

} // namespace KVN::UI
