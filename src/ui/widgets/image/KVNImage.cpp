/*
 * Chooses the material an image is drawn with and animates its fill amount. An explicit material
 * wins; otherwise the blend type is turned into a material by a replaceable function, which all
 * images share. Mask settings are written to a private copy where the material in use is a shared
 * one, and grey mode swaps in the grey material while remembering the one before it.
 */
#include "ui/widgets/image/KVNImage.h"

#include "base/Immortal.h"
#include "base/reflect/Class.h"
#include "platform/render/Material.h"
#include "platform/render/Sprite.h"

namespace KVN::UI {
namespace {

using Engine::Material;
using Engine::Ref;
using MaterialType = KVNImage::MaterialType;

Ref<Material> GetSharedMaterial(MaterialType type);

struct SharedMaterials {
    Ref<Material> Grey, Multiply, Overlay;
    // Never empty, since AssignMaterialPipeline refuses an empty function, so FromPipeline calls
    // it without a test.
    KVNImage::MaterialPipeline Pipeline = &GetSharedMaterial;
};

SharedMaterials& Shared() {
    static Base::Immortal<SharedMaterials> s_Shared;
    return *s_Shared;
}

Ref<Material> Ensure(Ref<Material>& slot, const char* shaderName) {
    if (!slot) {
        slot = Material::Create(Engine::Shader::Find(shaderName));
    }
    return slot;
}

Ref<Material> EnsureBlend(Ref<Material>& slot, std::string_view keyword, std::string_view otherKeyword) {
    // Both blends use one shader and differ by keyword, so each needs a material of its own with
    // the other's keyword off.
    Ensure(slot, "Q9/UI/Image")->EnableKeyword(keyword);
    slot->DisableKeyword(otherKeyword);
    return slot;
}

Ref<Material> GetSharedMaterial(MaterialType type) {
    switch (type) {
    case MaterialType::Grey:
        return Ensure(Shared().Grey, "KVN/ImageGray");
    case MaterialType::Multiply:
        return EnsureBlend(Shared().Multiply, "MULTIPLY", "OVERLAY");
    case MaterialType::Overlay:
        return EnsureBlend(Shared().Overlay, "OVERLAY", "MULTIPLY");
    }
    // Reached only by a value outside the enum. BlendMaterial answers a null with the default
    // material.
    return nullptr;
}

Ref<Material> FromPipeline(MaterialType type) {
    // The copy keeps the function alive if the call itself assigns or restores the pipeline.
    const KVNImage::MaterialPipeline pipeline = Shared().Pipeline;
    return pipeline(type);
}

} // namespace

void KVNImage::SetBlendType(BlendType type) {
    if (Change(m_BlendType, type)) {
        SetVerticesDirty();
    }
}

void KVNImage::SetGrey(bool grey) {
    // Without this return, a second SetGrey(true) would remember the grey material as the one to
    // go back to.
    if (!Change(m_Grey, grey)) {
        return;
    }
    if (grey) {
        // Must be read before the grey material replaces it. Null means that none was set, and
        // putting null back lets the blend type decide again.
        m_MaterialBeforeGrey = ExplicitMaterial();
        SetSpriteGrey(this);
    } else {
        SetMaterial(std::exchange(m_MaterialBeforeGrey, nullptr));
    }
}

void KVNImage::SetMaskSprite(Engine::Sprite* mask) {
    if (mask) {
        WritableMaterial().SetTexture("_Mask", mask->GetTexture());
    }
    if (mask && GetSprite()) {
        WritableMaterial().SetMainTexture(GetSprite()->GetTexture());
    }
}

void KVNImage::SetMaskColor(Engine::Color color) {
    WritableMaterial().SetColor("_MaskColor", color);
}

Ref<Material> KVNImage::GetMaterial() {
    return ExplicitMaterial() ? ExplicitMaterial() : BlendMaterial();
}

Ref<Material> KVNImage::BlendMaterial() const {
    const auto blend =
        FromPipeline(m_BlendType == BlendType::Multiply ? MaterialType::Multiply : MaterialType::Overlay);
    return blend ? blend : DefaultMaterial();
}

// A grey image keeps the mask for when its colours come back.
Material& KVNImage::WritableMaterial() {
    const Ref<Material> own = m_Grey ? m_MaterialBeforeGrey : ExplicitMaterial();
    // A material set by the caller is written in place. The default and the grey one serve other
    // images too, so they are copied first.
    if (own && own != DefaultMaterial() && own != Shared().Grey) {
        return *own;
    }
    // The old copy cannot be the source of the new one, as it would have been returned above.
    Engine::Destroy(m_PrivateMaterial);
    m_PrivateMaterial = (own ? own : BlendMaterial())->Copy();
    if (m_Grey) {
        m_MaterialBeforeGrey = m_PrivateMaterial;
    } else {
        SetMaterial(m_PrivateMaterial);
    }
    return *m_PrivateMaterial;
}

void KVNImage::SetTargetFillAmount(float amount) {
    // Values outside 0 to 1 are pulled in, so 1.4 fills the image completely.
    m_TargetFillAmount = Engine::Math::Clamp01(amount);
    if (!m_TweenFillAmount) {
        SetFillAmount(m_TargetFillAmount);
        return;
    }
    // Starts from the amount on show, not from the former target. The event is raised for steps of
    // the animation, not for the direct change above.
    m_FillAmountTweenRunner.Start(*this, FillAmount(), m_TargetFillAmount, TweenTime, [this](float value) {
        SetFillAmount(value);
        m_FillAmountTweenEvent.Raise(value);
    });
}

void KVNImage::SetSpriteGrey(Engine::Graphic* image) {
    if (image) {
        image->SetMaterial(FromPipeline(MaterialType::Grey));
    }
}

void KVNImage::SetSpriteNormal(Engine::Graphic* image) {
    if (image) {
        image->SetMaterial(DefaultMaterial());
    }
}

void KVNImage::AssignMaterialPipeline(MaterialPipeline func) {
    if (!func) {
        throw Base::ArgumentNullException("func");
    }
    Shared().Pipeline = std::move(func);
}

void KVNImage::RestoreMaterialPipeline() {
    Shared().Pipeline = &GetSharedMaterial;
}

void KVNImage::OnDestroy() {
    // Only the private copy belongs to this image; shared materials and those set by callers are
    // left alone.
    Engine::Destroy(m_PrivateMaterial);
    Image::OnDestroy();
}

void KVNImage::RegisterType() {
    Reflect::Enum<BlendType>().Values({"Multiply", "Overlay"});
    Reflect::Class<KVNImage>()
        .Base<Engine::Image>()
        .Field("TweenTime", &KVNImage::TweenTime)
        .Field("m_BlendType", &KVNImage::m_BlendType)
        .Field("m_TargetFillAmount", &KVNImage::m_TargetFillAmount)
        .Field("m_TweenFillAmount", &KVNImage::m_TweenFillAmount);
}

} // namespace KVN::UI
