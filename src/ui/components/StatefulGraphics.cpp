/*
 * Registers three UI types with reflection and implements two of them: a text that turns between
 * two colours, and a component that keeps a material supplied with the game time. The text
 * subscribes to a button's change event on start and on enable, and gives it up on disable. Each
 * notification becomes a state, and the state picks the colour, so button code never sets the
 * colour directly. The time component finds its material at start and writes to it in each update.
 */
#include "ui/components/StatefulGraphics.h"

#include "base/reflect/Class.h"
#include "platform/engine/Time.h"
#include "platform/render/Material.h"
#include "platform/render/Sprite.h"
#include "platform/vendors/UIParticles.h"
#include "ui/components/ButtonScale.h"

namespace KVN::UI {

void StatefulImage::RegisterType() {
    Reflect::Class<StatefulImage>("UI.StatefulImage")
        .Base<KVNImage>()
        .Field("m_NormalSprite", &StatefulImage::m_NormalSprite)
        .Field("m_DisableSprite", &StatefulImage::m_DisableSprite);
}

void StatefulText::RegisterType() {
    Reflect::Enum<TextState>().Values({"Normal", "Disabled"});
    Reflect::Class<StatefulText>("UI.StatefulText")
        .Base<KVNText>()
        .Field("m_CurrentState", &StatefulText::m_CurrentState)
        .Field("m_DisableColor", &StatefulText::m_DisableColor)
        .Field("m_NormalColor", &StatefulText::m_NormalColor);
}

// The exchange stores the new state and hands back the old one, so the colour is set only on a
// real change; setting Disabled twice recolours once.
void StatefulText::SetCurrentState(TextState state) {
    if (std::exchange(m_CurrentState, state) != state) {
        SetColor(state == TextState::Disabled ? m_DisableColor : m_NormalColor);
    }
}

// While the text is disabled the colour is only stored, and shows when the state next returns to
// Normal.
void StatefulText::SetNormalColor(Engine::Color color) {
    m_NormalColor = color;
    if (m_CurrentState == TextState::Normal) {
        SetColor(color);
    }
}

void StatefulText::SetDisableColor(Engine::Color color) {
    m_DisableColor = color;
    if (m_CurrentState == TextState::Disabled) {
        SetColor(color);
    }
}

void StatefulText::OnStart() {
    KVNText::OnStart();
    FollowButton();
}

void StatefulText::OnEnable() {
    KVNText::OnEnable();
    FollowButton();
}

void StatefulText::OnDisable() {
    KVNText::OnDisable();
    LeaveButton();
}

void StatefulText::OnAncestorButtonFacadeChanged(bool isGrey) {
    SetCurrentState(isGrey ? TextState::Disabled : TextState::Normal);
}

// Leaving first keeps a single subscription, since both OnStart and OnEnable come here. The search
// begins at the parent, so a ButtonScale on the text's own object is not considered. The present
// look is applied at once, because the event speaks only of later changes. With no button found,
// the state stays as it was.
void StatefulText::FollowButton() {
    LeaveButton();
    const auto parent = GetTransform()->Parent();
    m_Button = parent ? parent->GetComponentInParent<ButtonScale>(true) : nullptr;
    if (m_Button) {
        m_Button->buttonFacadedChanged.Add({this, &StatefulText::OnAncestorButtonFacadeChanged});
        OnAncestorButtonFacadeChanged(m_Button->IsGrey());
    }
}

// Clears m_Button as it reads it, so a second call does nothing. Remove has to be given the same
// object and method as Add.
void StatefulText::LeaveButton() {
    if (const auto button = std::exchange(m_Button, nullptr)) {
        button->buttonFacadedChanged.Remove({this, &StatefulText::OnAncestorButtonFacadeChanged});
    }
}

void ParticleSystemTimePass::RegisterType() {
    Reflect::Class<ParticleSystemTimePass>("UI.ParticleSystemTimePass").Base<Engine::Component>();
}

// A UIParticleSystem wins over a UIParticle. With neither, m_Material stays null and OnUpdate does
// nothing.
void ParticleSystemTimePass::OnStart() {
    if (const auto system = GetComponent<Vendors::UIParticleSystem>()) {
        m_Material = system->GetMaterial();
    } else if (const auto particle = GetComponent<Vendors::UIParticle>()) {
        m_Material = particle->GetMaterial();
    }
}

void ParticleSystemTimePass::OnUpdate() {
    static const Engine::PropertyId s_CurrTime("_CurrTime");
    if (m_Material) {
        m_Material->SetFloat(s_CurrTime, Engine::Time::GameTime());
    }
}

} // namespace KVN::UI
