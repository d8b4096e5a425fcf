#pragma once

#include "platform/ui/canvas/UIComponent.h"
#include "platform/ui/layout/LayoutInterfaces.h"
#include "platform/ui/text/TextGenerator.h"

#include <string>

namespace Engine {
class InputField;
class Text;
} // namespace Engine

namespace KVN::UI {

/// Makes the input field on its object grow with its text: inside a scroll view, upward from a fixed bottom edge.
class KVNInputFieldScaler : public Engine::UIComponent, public Engine::ILayoutElement {
public:
    /// Given to the text and the placeholder at its creation.
    int fontSize = 50;
    /// Keeps the first width and takes several lines. Otherwise there is one line, which the width follows.
    bool fixedWidth = true;
    bool keepInitWidthSize = true;

    [[nodiscard]] float MinWidth() override { return -1; }
    [[nodiscard]] float PreferredWidth() override;
    /// The height of the scroll view around it, or 0.
    [[nodiscard]] float MinHeight() override;
    [[nodiscard]] float PreferredHeight() override;
    [[nodiscard]] int LayoutPriority() override { return 1; }

    static void RegisterType();

protected:
    void AddRequiredComponents(Engine::SceneObject& owner) override;
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnValueChanged(const std::string& text);
    void Fit(Engine::Axis axis);
    [[nodiscard]] Engine::TextGenerationSettings GetTextGenerationSettings(float width) const;
    [[nodiscard]] float TextHeight(float width);
    /// Both are measured once, on first use.
    [[nodiscard]] float OffsetHeight();
    [[nodiscard]] float SideInsets();

    Engine::Ref<Engine::InputField> m_InputField;
    Engine::Ref<Engine::Text> m_TextComponent;
    Engine::Ref<Engine::RectTransform> m_ScrollRectTrans;
    Engine::TextGenerator m_Generator;
    float m_InitialY = 0;
    float m_OriginalWidth = 0;
    float m_OffsetHeight = 0;
    float m_SideInsets = 0;
    bool m_HasFitted = false;
};

} // namespace KVN::UI
