#pragma once

#include "platform/ui/graphics/Image.h"
#include "platform/ui/tween/FloatTweenRunner.h"
#include "ui/widgets/image/IProgressable.h"

#include <functional>

namespace KVN::UI {

/// The framework's image: shared blend materials, a grey mode, a mask, and a fill amount that can glide.
class KVNImage : public Engine::Image, public IProgressable {
public:
    enum class BlendType : int32_t { Multiply, Overlay };
    enum class MaterialType : int32_t { Grey = -1, Multiply, Overlay };
    using FillAmountTweenEvent = Base::Event<float>;
    using MaterialPipeline = std::function<Engine::Ref<Engine::Material>(MaterialType)>;

    /// Seconds of unscaled time that a change of the fill takes.
    float TweenTime = 0.3f;

    [[nodiscard]] BlendType blendType() const noexcept { return m_BlendType; }
    void SetBlendType(BlendType type);
    [[nodiscard]] bool Grey() const noexcept { return m_Grey; }
    /// Switching it off brings back the material from before.
    void SetGrey(bool grey);
    void SetEnabledOpposite(bool value) { SetEnabled(!value); }
    /// These two write into the image's own material; one that draws with a shared material takes a copy first.
    void SetMaskSprite(Engine::Sprite* mask);
    void SetMaskColor(Engine::Color color);
    /// The shared material of the blend type while none is set.
    [[nodiscard]] Engine::Ref<Engine::Material> GetMaterial() override;

    [[nodiscard]] float TargetFillAmount() const noexcept { return m_TargetFillAmount; }
    void SetTargetFillAmount(float amount);
    [[nodiscard]] bool TweenFillAmount() const noexcept { return m_TweenFillAmount; }
    void SetTweenFillAmount(bool tween) noexcept { m_TweenFillAmount = tween; }
    /// Raised by each step of a tween, but not by a change made at once.
    [[nodiscard]] FillAmountTweenEvent& FillAmountTweenChanged() noexcept { return m_FillAmountTweenEvent; }
    void StopTween() { m_FillAmountTweenRunner.Stop(); }

    /// For any image or raw image. Normal is the default UI material, whatever it had before.
    static void SetSpriteGrey(Engine::Graphic* image);
    static void SetSpriteNormal(Engine::Graphic* image);
    /// Replaces the source of the shared materials for all images. Throws ArgumentNullException.
    static void AssignMaterialPipeline(MaterialPipeline func);
    /// Goes back to the framework's own shared materials.
    static void RestoreMaterialPipeline();

    [[nodiscard]] float Progress() const override { return FillAmount(); }
    [[nodiscard]] Engine::Ref<Engine::RectTransform> FillRect() const override { return GetRectTransform(); }
    [[nodiscard]] bool InProgress() const override { return FillAmount() != m_TargetFillAmount; }
    [[nodiscard]] Engine::Ref<Engine::Component> CoroutineContainer() override { return this; }
    void SetTargetProgress(float progress) override { SetTargetFillAmount(progress); }

    static void RegisterType();

protected:
    void OnDestroy() override;

private:
    [[nodiscard]] Engine::Ref<Engine::Material> BlendMaterial() const;
    [[nodiscard]] Engine::Material& WritableMaterial();

    bool m_Grey = false;
    BlendType m_BlendType = BlendType::Multiply;
    float m_TargetFillAmount = 0;
    bool m_TweenFillAmount = false;
    Engine::FloatTweenRunner m_FillAmountTweenRunner;
    FillAmountTweenEvent m_FillAmountTweenEvent;
    Engine::Ref<Engine::Material> m_MaterialBeforeGrey;
    Engine::Ref<Engine::Material> m_PrivateMaterial;
};

} // namespace KVN::UI
