#pragma once

#include "platform/engine/Component.h"

namespace KVN::UI {

/// Sits on the UI root. After the glyph texture was rebuilt it has every text below it refreshed in the next late
/// update.
class DynamicFontTextureRebuildTracker : public Engine::Component {
public:
    static void RegisterType();

private:
    void OnCreate() override;
    void OnDestroy() override;
    void OnLateUpdate() override;
    void OnTextureRebuilt() { m_WasRebuilt = true; }

    bool m_WasRebuilt = false;
};

} // namespace KVN::UI
