#pragma once

#include "base/Delegate.h"
#include "platform/engine/Component.h"
#include "platform/java/Object.h"

namespace Engine {
class InputField;
}

namespace KVN::UI {

/// Measures, while a field is being edited, how much of the screen the soft keyboard and its entry box cover.
class ChatViewAdaptMobileKeyBoard : public Engine::Component {
public:
    Engine::Ref<Engine::InputField> inputField;
    /// Gets each new height in pixels. The end of the editing is not reported: the field's EditEnded tells that.
    Base::Delegate<void(float)> OnKeyboardHeightChanged;

    static void RegisterType();

protected:
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

private:
    [[nodiscard]] float GetKeyboardHeight() const;
    [[nodiscard]] int GetKeyboardHeightAndroid(bool includeInput) const;
    [[nodiscard]] static float GetKeyboardHeightIOS();

    float m_KeyboardHeight = 0;
    Java::Object m_EnginePlayerView;
    Java::Object m_AndroidGraphicsRect;
};

} // namespace KVN::UI
