#pragma once

#include "platform/ui/layout/ContentSizeFitter.h"

namespace KVN::UI {

/// A size fitter that lays its parent out at once when its size changes, once a frame at most.
class KVNContentSizeFitter : public Engine::ContentSizeFitter {
public:
    static void RegisterType();

protected:
    void OnRectSizeChanged() override;

private:
    int m_LastFrameCount = 0;
};

} // namespace KVN::UI
