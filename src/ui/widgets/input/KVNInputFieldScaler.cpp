#include "ui/widgets/input/KVNInputFieldScaler.h"

#include "base/reflect/Class.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/controls/InputField.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/layout/LayoutRebuilder.h"
#include "platform/ui/text/Text.h"

#include <algorithm>
#include <cmath>

namespace KVN::UI {

float KVNInputFieldScaler::PreferredWidth() {
    if (fixedWidth || !m_TextComponent) {
        return m_OriginalWidth;
    }
    const float pixels = m_Generator.GetPreferredWidth(m_InputField->GetText(), GetTextGenerationSettings(0));
    const float width = pixels / m_TextComponent->PixelsPerUnit() + SideInsets();
    return keepInitWidthSize ? std::max(m_OriginalWidth, width) : width;
}

float KVNInputFieldScaler::MinHeight() {
    return m_ScrollRectTrans ? m_ScrollRectTrans->GetRect().Height : 0;
}

float KVNInputFieldScaler::PreferredHeight() {
    return m_TextComponent ? TextHeight(m_TextComponent->GetRectTransform()->GetRect().Width) + OffsetHeight() : -1;
}

void KVNInputFieldScaler::AddRequiredComponents(Engine::SceneObject& owner) {
    UIComponent::AddRequiredComponents(owner);
    owner.GetOrAddComponent<Engine::InputField>();
}

void KVNInputFieldScaler::OnCreate() {
    m_InputField = GetComponent<Engine::InputField>();
    m_TextComponent = m_InputField->TextComponent();
    m_InitialY = GetRectTransform()->LocalPosition().y;
    m_OriginalWidth = GetRectTransform()->SizeDelta().x;
    if (const auto scrollView = GetComponentInParent<Engine::ScrollView>()) {
        m_ScrollRectTrans = scrollView->GetRectTransform();
    }
    for (const auto& text : {m_TextComponent, m_InputField->Placeholder().As<Engine::Text>()}) {
        if (text) {
            text->SetFontSize(fontSize);
        }
    }
    m_InputField->SetLineType(fixedWidth ? Engine::LineType::MultiLineNewline : Engine::LineType::SingleLine);
}

void KVNInputFieldScaler::OnEnable() {
    m_InputField->ValueChanged.Add({this, &KVNInputFieldScaler::OnValueChanged});
    // Not at its creation, because the layout asks enabled elements only.
    if (!std::exchange(m_HasFitted, true)) {
        Fit(Engine::VerticalAxis);
    }
}

void KVNInputFieldScaler::OnDisable() {
    if (m_InputField) {
        m_InputField->ValueChanged.Remove({this, &KVNInputFieldScaler::OnValueChanged});
    }
}

void KVNInputFieldScaler::OnValueChanged(const std::string& /*text*/) {
    if (!fixedWidth) {
        Fit(Engine::HorizontalAxis);
    }
    Fit(Engine::VerticalAxis);
    if (m_ScrollRectTrans) {
        const auto rect = GetRectTransform();
        const float growth = rect->GetRect().Height - MinHeight();
        rect->SetLocalPosition({rect->LocalPosition().x, m_InitialY + growth * rect->Pivot().y, 0});
    }
}

void KVNInputFieldScaler::Fit(Engine::Axis axis) {
    const auto rect = GetRectTransform();
    rect->SetSizeWithCurrentAnchors(axis, Engine::LayoutUtility::PreferredSize(*rect, axis));
}

Engine::TextGenerationSettings KVNInputFieldScaler::GetTextGenerationSettings(float width) const {
    Engine::TextGenerationSettings settings = m_TextComponent->GetGenerationSettings({width, 0});
    if (width <= 0) {
        settings.HorizontalOverflow = Engine::HorizontalWrapMode::Overflow;
    }
    return settings;
}

float KVNInputFieldScaler::TextHeight(float width) {
    return m_Generator.GetPreferredHeight(m_InputField->GetText(), GetTextGenerationSettings(width)) /
           m_TextComponent->PixelsPerUnit();
}

float KVNInputFieldScaler::OffsetHeight() {
    if (m_OffsetHeight == 0) {
        m_OffsetHeight = TextHeight(0);
    }
    return m_OffsetHeight;
}

float KVNInputFieldScaler::SideInsets() {
    if (m_SideInsets == 0) {
        const Engine::Rect field = GetRectTransform()->GetRect();
        const Engine::Rect text = m_TextComponent->GetRectTransform()->GetRect();
        m_SideInsets = std::abs(field.X - text.X) + std::abs(field.XMax() - text.XMax());
    }
    return m_SideInsets;
}

void KVNInputFieldScaler::RegisterType() {
    Reflect::Class<KVNInputFieldScaler>()
        .Base<Engine::UIComponent>()
        .Field("fontSize", &KVNInputFieldScaler::fontSize)
        .Field("fixedWidth", &KVNInputFieldScaler::fixedWidth)
        .Field("keepInitWidthSize", &KVNInputFieldScaler::keepInitWidthSize);
}

} // namespace KVN::UI
