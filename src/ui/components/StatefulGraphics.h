#pragma once

#include "ui/widgets/image/KVNImage.h"
#include "ui/widgets/text/KVNText.h"

#include <cstdint>

namespace KVN::UI {

class ButtonScale;

/// An image with a normal and a disabled sprite.
class StatefulImage : public KVNImage {
public:
    [[nodiscard]] Engine::Ref<Engine::Sprite> normalSprite() const noexcept { return m_NormalSprite; }
    void SetNormalSprite(Engine::Ref<Engine::Sprite> sprite) noexcept { m_NormalSprite = sprite; }
    [[nodiscard]] Engine::Ref<Engine::Sprite> disableSprite() const noexcept { return m_DisableSprite; }
    void SetDisableSprite(Engine::Ref<Engine::Sprite> sprite) noexcept { m_DisableSprite = sprite; }

    void ChangeSprite(bool useNormal) { SetSprite(useNormal ? m_NormalSprite : m_DisableSprite); }

    static void RegisterType();

private:
    Engine::Ref<Engine::Sprite> m_NormalSprite;
    Engine::Ref<Engine::Sprite> m_DisableSprite;
};

/// A text with a normal and a disabled colour. It follows the grey look of the nearest ButtonScale above its object.
class StatefulText : public KVNText {
public:
    enum class TextState : int32_t { Normal, Disabled };

    [[nodiscard]] TextState currentState() const noexcept { return m_CurrentState; }
    void SetCurrentState(TextState state);
    [[nodiscard]] Engine::Color normalColor() const noexcept { return m_NormalColor; }
    void SetNormalColor(Engine::Color color);
    [[nodiscard]] Engine::Color disableColor() const noexcept { return m_DisableColor; }
    void SetDisableColor(Engine::Color color);

    static void RegisterType();

protected:
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    virtual void OnAncestorButtonFacadeChanged(bool isGrey);

private:
    void FollowButton();
    void LeaveButton();

    TextState m_CurrentState = TextState::Normal;
    Engine::Color m_DisableColor{0.5f, 0.5f, 0.5f, 1};
    Engine::Color m_NormalColor = Engine::Color::White();
    Engine::Ref<ButtonScale> m_Button;
};

/// Feeds the game time to the material of the UI particle graphic on its object, as "_CurrTime".
class ParticleSystemTimePass final : public Engine::Component {
public:
    static void RegisterType();

private:
    void OnStart() override;
    void OnUpdate() override;

    Engine::Ref<Engine::Material> m_Material;
};

} // namespace KVN::UI
