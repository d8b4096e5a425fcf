#pragma once

#include "platform/engine/Component.h"

#include <functional>

namespace Engine {
class CanvasGroup;
}

namespace KVN::UI {

class KVNLoopListViewItem;

/// Shrinks and fades a list item, on real time, typically before its entry is removed. It ends at full size again.
class LoopItemShrink : public Engine::Component {
public:
    float shrinkDuration = 0.3f;
    float reshrinkDuration = 0.1f;

    void Init(Engine::Ref<KVNLoopListViewItem> item);
    /// With `resize` the list is told in each frame and the item pops back; without, it grows back.
    /// Ignored while playing.
    void PlayShrink(std::function<void()> action, bool resize);

    static void RegisterType();

protected:
    void OnUpdate() override;

private:
    void SetItemNewScale(float scale);
    void ReportSize() const;
    void EndPlay();

    std::function<void()> m_EndAction;
    double m_PlayTime = 0;
    bool m_IsPlaying = false;
    bool m_AutoResize = true;
    Engine::Ref<KVNLoopListViewItem> m_ItemView;
    Engine::Ref<Engine::CanvasGroup> m_CanvasGroup;
};

} // namespace KVN::UI
