/*
 * Checks which material an image shows as grey, a blend type and a material pipeline come and go,
 * how its fill amount reaches a target, and how images get their pictures by path. The tests drive
 * live images through their own setters or through UIHelper, then read the material, progress or
 * sprite back. The pipeline is static state shared by all images, which is why the fixture resets
 * it before each test body.
 */
#include "platform/engine/Time.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"
#include "support/content/ResourceTest.h"
#include "support/ui/UITest.h"
#include "ui/RegisterTypes.h"
#include "ui/helpers/UIHelper.h"
#include "ui/widgets/image/KVNImage.h"
#include "ui/widgets/image/KVNRawImage.h"

namespace {

using namespace Engine;
using namespace KVN::UI;

class ImageControl : public Testing::UITest {
protected:
    // The pipeline serves every image for the rest of the process, so an earlier test's would serve this one's.
    ImageControl() { KVNImage::RestoreMaterialPipeline(); }
};

TEST_F(ImageControl, GreyGivesTheEarlierMaterialBack) {
    const auto image = Make<KVNImage>();
    image->SetBlendType(KVNImage::BlendType::Overlay);
    EXPECT_TRUE(image->GetMaterial()->IsKeywordEnabled("OVERLAY"));
    for (const Ref<Material>& own : {Ref<Material>(), Material::DefaultUI()->Copy()}) {
        image->SetMaterial(own);
        const auto before = image->GetMaterial();
        UIHelper::SetSpriteGrey(image);
        // Greying an image that is already grey must not record the grey material as the earlier
        // one, or SetSpriteNormal would give grey back and the last check would fail.
        UIHelper::SetSpriteGrey(image);
        EXPECT_EQ(image->GetMaterial()->GetShader()->Name(), "KVN/ImageGray");
        UIHelper::SetSpriteNormal(image);
        EXPECT_EQ(image->GetMaterial(), before);
    }
}

TEST_F(ImageControl, APipelineReplacesTheSharedMaterials) {
    const auto grey = Material::DefaultUI()->Copy();
    // Null for the other types means that the pipeline has no material to offer, and the image
    // falls back to the default, as the next check shows.
    KVNImage::AssignMaterialPipeline([=](auto type) { return type == KVNImage::MaterialType::Grey ? grey : nullptr; });
    const auto image = Make<KVNImage>();
    EXPECT_EQ(image->GetMaterial(), Material::DefaultUI());
    image->SetGrey(true);
    EXPECT_EQ(image->GetMaterial(), grey);
    KVNImage::RestoreMaterialPipeline();
    image->SetGrey(false);
    image->SetGrey(true);
    EXPECT_EQ(image->GetMaterial()->GetShader()->Name(), "KVN/ImageGray");
}

TEST_F(ImageControl, TheFillJumpsOrGlidesOnUnscaledTime) {
    const auto image = Make<KVNImage>();
    std::vector<float> steps;
    image->FillAmountTweenChanged().Add([&](float value) { steps.push_back(value); });
    image->SetTargetFillAmount(-0.2f);
    EXPECT_FALSE(image->InProgress());
    EXPECT_TRUE(steps.empty());

    // A time scale of 0 freezes scaled time, so movement proves that the glide uses unscaled time.
    // Three frames of 0.05 bring the fill to about 0.5; the new target of 0.25 then turns it back
    // midway, so no step reaches 0.7 although the first target was 1.5.
    Time::SetTimeScale(0);
    image->SetTweenFillAmount(true);
    image->SetTargetProgress(1.5f);
    Step(3, 0.05);
    EXPECT_NEAR(image->Progress(), 0.5, 0.17);
    image->SetTargetProgress(0.25f);
    Step(10, 0.05);
    EXPECT_FALSE(image->InProgress());
    EXPECT_EQ(steps.back(), 0.25f);
    EXPECT_LT(std::ranges::max(steps), 0.7f);
}

TEST_F(ImageControl, SpritesLoadByPath) {
    KVN::UI::RegisterTypes();
    const Base::Bytes png = Texture::Create(6, 4)->EncodePng();
    Testing::InitResources({{"Assets/Icon.png", std::string(png.begin(), png.end())}});
    const auto loaded = Load(R"({"name": "Icon", "components": [
        {"$type": "KVN.UI.KVNSpriteRawImage", "_texture": {"assetPath": "Assets/Icon.png"}}]})");
    EXPECT_EQ(loaded->GetComponent<KVNSpriteRawImage>()->GetTexture()->Width(), 6);

    const auto now = Make<KVNImage>(), later = Make<KVNImage>();
    UIHelper::SetImageWithSlice(now, "Assets/Icon.png", now);
    // Stops the test if nothing loaded within the call, since two images without a sprite would
    // count as equal in the wait below.
    ASSERT_TRUE(now->GetSprite());
    UIHelper::SetImage(later, "Assets/Icon.png", later);
    EXPECT_TRUE(StepUntil([&] { return later->GetSprite() == now->GetSprite(); }, 5));
}

} // namespace
