#include "config/localization/LocalizationSetting.h"
#include "platform/engine/assets/TextAsset.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/CanvasRenderer.h"
#include "platform/ui/canvas/RectTransform.h"
#include "platform/ui/text/Text.h"
#include "resources/bundles/Bundle.h"
#include "resources/bundles/BundleManager.h"
#include "support/config/Texts.h"
#include "ui/RegisterTypes.h"
#include "ui/helpers/UIHelper.h"
#include "ui/widgets/image/KVNImage.h"
#include "ui/widgets/image/KVNRawImage.h"
#include "ui/widgets/text/KVNSpriteAsset.h"
#include "ui/widgets/text/KVNSpriteGraphic.h"
#include "ui/widgets/text/KVNText.h"

#include <functional>

namespace KVN::UI {
namespace {

using Engine::Ref;
using Engine::SceneObject;
using Localization::LocalizationMgr;
using ResourceManagement::AssetManager;
using ResourceManagement::Bundle;

constexpr const char* Icon = "Assets/Icon.png";
constexpr const char* SplitTexts = "Assets/Split/en.bytes";

/// An icon and the texts, each in a bundle of its own that is served on demand, under a canvas. A split file of the
/// texts, in a bundle of its own too, holds "LC_far".
class FetchedAgain : public Testing::ContentTest {
protected:
    FetchedAgain() {
        RegisterTypes();
        const Base::Bytes png = Engine::Texture::Create(6, 4)->EncodePng();
        Testing::AssetFiles texts = Testing::WithTexts(
                                {{"LC_hi", "Hi"}}, "en",
                                {{Settings::SerializedUtils::GetSerializedPath<Localization::LocalizationSetting>(),
                                  R"({"$type": "KVN.Localization.LocalizationSetting",
                                                         "splits": [{"outputFolder": "Assets/Split"}]})"}}),
                            settings;
        for (auto& [path, content] : std::exchange(texts, {})) {
            (path.ends_with(".lang") ? texts : settings)[path] = content;
        }
        const Base::Bytes other = Engine::Texture::Create(8, 8)->EncodePng();
        Publish(1, {{"icon.ab", {{Icon, std::string(png.begin(), png.end())}}},
                    {"other.ab", {{"Assets/Other.png", std::string(other.begin(), other.end())}}},
                    {"texts.ab", texts},
                    {"split.ab", {{"Assets/Split/en.lang", R"({"LC_far": "Far"})"}}},
                    {"settings.ab", settings}});
        Await(ResourceMgr::Init());
        Announce({{"Main", "1", ResourceManagement::UpdateType::UpdateOnDemand}});
        Await(ResourceMgr::PullManifest({ResourceManagement::UpdateType::UpdateOnDemand}));
        LocalizationMgr::Init(LocalizationMgr::DefaultAssetPath, "en");
        m_Canvas = SceneObject::Create("Canvas")->AddComponent<Engine::Canvas>();
    }

    /// A T on a new object under the canvas.
    template <class T>
    Ref<T> Make() {
        const auto rect = Engine::RectTransform::Create("Object", m_Canvas->GetTransform().Get());
        rect->SetSizeDelta({200, 100});
        return rect->GetSceneObject()->AddComponent<T>();
    }

    /// Leaves the bundle of that asset cached, with one byte of its copy inverted, and has the CDN hold the fetch
    /// again that the next read of it starts, unless told otherwise.
    void DamageWithTheFetchAgainHeld(const std::string& path, const std::string& bundle, bool held = true) {
        const Reflect::Type& type =
            path.ends_with(".png") ? Reflect::TypeOf<Engine::Texture>() : Reflect::TypeOf<Engine::TextAsset>();
        ASSERT_TRUE(Await(ResourceMgr::LoadResourceAsync(path, type, false)));
        ResourceMgr::Unload(path);
        ResourceMgr::Collect();
        ASSERT_FALSE(ResourceManagement::BundleManager::FindBundle(bundle));
        DamageCachedCopy(bundle);
        if (held) {
            Cdn().Inject(CdnPathOf(bundle), {.Stall = true});
        }
    }

    /// Whether something still holds a reference to that asset.
    static bool Held(const std::string& path) {
        const auto handle = AssetManager::FindAsset(path);
        return handle && handle->references() > 0;
    }

    Ref<Engine::Canvas> m_Canvas;
};

/// One kind of image or text: it shows its asset, and says whether it does; `Close` ends whoever it is shown for.
struct Shower {
    std::function<void()> Show;
    std::function<bool()> Shown;
    std::function<void()> Close;
};

// An image or a text shown while its bundle's damaged copy is fetched again shows its asset once the copy is back, for
// every way of showing one; and if whoever it is shown for has closed by then, nothing is set, nothing runs for it and
// nothing holds the asset.
TEST_F(FetchedAgain, WhatAnImageOrATextReadsIsShownOnceItsCopyIsBackUnlessItsOwnerHasClosed) {
    const std::string language = LocalizationMgr::LocateLanguageAsset("en");
    const auto texture = [](const Ref<Engine::Texture>& shown) { return shown && shown->Width() == 6; };
    Ref<KVNImage> image;
    Ref<SceneObject> window;
    Ref<KVNSpriteRawImage> raw;
    Ref<KVNSpriteAsset> pack;
    Ref<KVNSpriteGraphic> graphic;
    Ref<KVNText> text;
    Ref<SceneObject> uniform;
    const std::vector<std::tuple<const char*, std::string, std::string, Shower>> rows = {
        {"image with slice",
         Icon,
         "icon.ab",
         {[&] {
              image = Make<KVNImage>();
              window = SceneObject::Create("Window");
              UIHelper::SetImageWithSlice(image, Icon, window);
          },
          [&] { return image->GetSprite() && texture(image->GetSprite()->GetTexture()); },
          [&] { Engine::DestroyImmediate(window.Get()); }}},
        {"raw image",
         Icon,
         "icon.ab",
         {[&] {
              raw = Testing::InstantiateLayout(R"({"name": "Icon", "components": [
                  {"$type": "KVN.UI.KVNSpriteRawImage", "_texture": {"assetPath": "Assets/Icon.png"}}]})",
                                               m_Canvas->GetTransform())
                        ->GetComponent<KVNSpriteRawImage>();
          },
          [&] { return texture(raw->GetTexture()); }, [&] { Engine::DestroyImmediate(raw->GetSceneObject()); }}},
        {"sprite pack",
         Icon,
         "icon.ab",
         {[&] {
              pack = Engine::Create<KVNSpriteAsset>();
              pack->texSource.assetPath = Icon;
              graphic = Make<KVNSpriteGraphic>();
              graphic->MKVNSpriteAsset = pack;
              Engine::Canvas::ForceUpdateCanvases();
          },
          [&] {
              Engine::Canvas::ForceUpdateCanvases();
              return texture(graphic->GetCanvasRenderer()->GetTexture());
          },
          [&] { Engine::DestroyImmediate(graphic->GetSceneObject()); }}},
        {"text",
         language,
         "texts.ab",
         {[&] {
              text = Make<KVNText>();
              text->SetKey("LC_hi");
              EXPECT_EQ(text->GetText(), "LC_hi") << "a key without a text shows itself";
          },
          [&] { return text->GetText() == "Hi"; }, [&] { Engine::DestroyImmediate(text->GetSceneObject()); }}},
        {"uniform text",
         language,
         "texts.ab",
         {[&] {
              uniform = Testing::InstantiateLayout(R"({"components": [{"$type": "KVN.UI.UniformText", "Key": "LC_hi"}],
                  "children": [{"name": "Label", "components": [{"$type": "Text"}]}]})",
                                                   m_Canvas->GetTransform());
              EXPECT_EQ(UIHelper::GetComponent<Engine::Text>(uniform, "Label")->GetText(), "LC_hi");
          },
          [&] { return UIHelper::GetComponent<Engine::Text>(uniform, "Label")->GetText() == "Hi"; },
          [&] { Engine::DestroyImmediate(uniform.Get()); }}},
    };
    for (const auto& [what, path, bundle, shower] : rows) {
        for (const bool closes : {false, true}) {
            SCOPED_TRACE(std::string(what) + (closes ? ", closed" : ", open"));
            ASSERT_NO_FATAL_FAILURE(DamageWithTheFetchAgainHeld(path, bundle));
            shower.Show();
            ASSERT_TRUE(Bundle::IsRefetching(bundle));
            ASSERT_TRUE(StepUntil([&] { return Cdn().Holding(CdnPathOf(bundle)) == 1; }));
            EXPECT_FALSE(shower.Shown());
            if (closes) {
                shower.Close();
            }
            Cdn().Release();
            ASSERT_TRUE(StepUntil([&] { return !Bundle::IsRefetching(bundle); }));
            if (closes) {
                Step(3);
                EXPECT_FALSE(Held(path));
                if (image) {
                    EXPECT_EQ(image->GetSprite(), ResourceMgr::DefaultSprite());
                }
            } else {
                EXPECT_TRUE(StepUntil(shower.Shown, 5));
            }
            for (Engine::Object* shown : {Ref<Engine::Object>(m_Canvas->GetSceneObject()), Ref<Engine::Object>(window),
                                          Ref<Engine::Object>(pack)}) {
                if (shown) {
                    Engine::DestroyImmediate(shown);
                }
            }
            m_Canvas = SceneObject::Create("Canvas")->AddComponent<Engine::Canvas>();
            image = nullptr;
            LocalizationMgr::ReleaseLanguage();
            ResourceMgr::UpdateImmediate();
            ResourceMgr::Collect();
        }
    }
}

// A text whose key lives in a split file shows the key's text once the copy of the split's bundle, found damaged as the
// language loaded or before, is back, for every way of showing one; and the split serves every lookup after.
TEST_F(FetchedAgain, ATextOfASplitFileIsShownOnceItsCopyIsBack) {
    Ref<KVNText> text;
    Ref<SceneObject> uniform;
    const std::vector<std::pair<const char*, Shower>> shows = {
        {"text",
         {[&] {
              text = Make<KVNText>();
              text->SetKey("LC_far");
              EXPECT_EQ(text->GetText(), "LC_far");
          },
          [&] { return text->GetText() == "Far"; }}},
        {"uniform text",
         {[&] {
              uniform = Testing::InstantiateLayout(R"({"components": [{"$type": "KVN.UI.UniformText", "Key": "LC_far"}],
                  "children": [{"name": "Label", "components": [{"$type": "Text"}]}]})",
                                                   m_Canvas->GetTransform());
              EXPECT_EQ(UIHelper::GetComponent<Engine::Text>(uniform, "Label")->GetText(), "LC_far");
          },
          [&] { return UIHelper::GetComponent<Engine::Text>(uniform, "Label")->GetText() == "Far"; }}},
    };
    for (const auto& [what, shower] : shows) {
        for (const bool foundBefore : {false, true}) {
            SCOPED_TRACE(std::string(what) +
                         (foundBefore ? ", damage found before" : ", damage found by the language"));
            ASSERT_NO_FATAL_FAILURE(DamageWithTheFetchAgainHeld(SplitTexts, "split.ab"));
            if (foundBefore) {
                EXPECT_FALSE(ResourceMgr::LoadTextUnmanagedStream(SplitTexts));
                ASSERT_TRUE(Bundle::IsRefetching("split.ab"));
            }
            shower.Show();
            ASSERT_TRUE(Bundle::IsRefetching("split.ab"));
            ASSERT_TRUE(StepUntil([&] { return Cdn().Holding(CdnPathOf("split.ab")) == 1; }));
            EXPECT_FALSE(shower.Shown());
            Cdn().Release();
            ASSERT_TRUE(StepUntil([] { return !Bundle::IsRefetching("split.ab"); }));
            EXPECT_TRUE(StepUntil(shower.Shown, 5));
            EXPECT_EQ(LocalizationMgr::Get("LC_far"), "Far");
            Engine::DestroyImmediate(m_Canvas->GetSceneObject());
            m_Canvas = SceneObject::Create("Canvas")->AddComponent<Engine::Canvas>();
            LocalizationMgr::ReleaseLanguage();
            ResourceMgr::UpdateImmediate();
            ResourceMgr::Collect();
        }
    }
}

// One who waits for the texts is told once, by the last wait it asked for, and not at all once gone: also when reading
// the texts that came back finds the copy of a split damaged, which is waited for in turn.
TEST_F(FetchedAgain, AWaitForTheTextsTellsItsOwnerOnceWhileItLives) {
    int first = 0;
    int last = 0;
    auto owner = std::make_shared<int>();
    ASSERT_NO_FATAL_FAILURE(DamageWithTheFetchAgainHeld(SplitTexts, "split.ab"));
    EXPECT_EQ(LocalizationMgr::Get("LC_far"), "LC_far");
    EXPECT_TRUE(LocalizationMgr::OnceTextsAreBack(owner, [&] { ++first; }));
    owner.reset();
    ASSERT_TRUE(StepUntil([&] { return Cdn().Holding() == 1; }));
    Cdn().Release();
    ASSERT_TRUE(StepUntil([] { return !Bundle::IsRefetching("split.ab"); }));
    Step(3);
    EXPECT_EQ(first, 0) << "nothing runs for an owner that is gone";
    EXPECT_EQ(LocalizationMgr::Get("LC_far"), "Far");
    LocalizationMgr::ReleaseLanguage();
    ResourceMgr::UpdateImmediate();
    ResourceMgr::Collect();

    owner = std::make_shared<int>();
    ASSERT_NO_FATAL_FAILURE(DamageWithTheFetchAgainHeld(LocalizationMgr::LocateLanguageAsset("en"), "texts.ab"));
    ASSERT_NO_FATAL_FAILURE(DamageWithTheFetchAgainHeld(SplitTexts, "split.ab"));
    EXPECT_EQ(LocalizationMgr::Get("LC_far"), "LC_far");
    EXPECT_TRUE(LocalizationMgr::OnceTextsAreBack(owner, [&] { ++first; }));
    ASSERT_TRUE(StepUntil([&] { return Cdn().Holding() == 1; }));
    Cdn().Release();
    ASSERT_TRUE(StepUntil([] { return Bundle::IsRefetching("split.ab"); }));
    Step(3);
    EXPECT_EQ(first, 0) << "the split is still on its way";
    // As a text that draws again meanwhile asks again.
    EXPECT_TRUE(LocalizationMgr::OnceTextsAreBack(owner, [&] { ++last; }));
    ASSERT_TRUE(StepUntil([&] { return Cdn().Holding() == 1; }));
    Cdn().Release();
    ASSERT_TRUE(StepUntil([] { return !Bundle::IsRefetching("split.ab"); }));
    Step(3);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(LocalizationMgr::Get("LC_far"), "Far");
}

// An image given another sprite while the one it was first given is on its way keeps the last: the first is not set
// over it, whether the other came in the frame, in the background or set by hand, or is on its way too and comes back
// last.
TEST_F(FetchedAgain, AnImageKeepsTheSpriteItWasGivenLast) {
    constexpr const char* Other = "Assets/Other.png";
    const struct {
        const char* How;
        std::function<void(const Ref<KVNImage>&)> Replace;
        bool OnItsWayToo = false;
    } rows[] = {
        {"in the frame", [](const Ref<KVNImage>& image) { UIHelper::SetImageWithSlice(image, Other, image); }},
        {"in the background", [](const Ref<KVNImage>& image) { UIHelper::SetImage(image, Other, image); }},
        {"by hand", [](const Ref<KVNImage>& image) { image->SetSprite(ResourceMgr::LoadSprite(image, Other)); }},
        {"on its way too", [](const Ref<KVNImage>& image) { UIHelper::SetImageWithSlice(image, Other, image); }, true},
    };
    for (const auto& [how, replace, onItsWayToo] : rows) {
        SCOPED_TRACE(how);
        if (onItsWayToo) {
            ASSERT_NO_FATAL_FAILURE(DamageWithTheFetchAgainHeld(Other, "other.ab"));
        }
        // The first comes back while the other is still on its way.
        ASSERT_NO_FATAL_FAILURE(DamageWithTheFetchAgainHeld(Icon, "icon.ab", !onItsWayToo));
        const auto image = Make<KVNImage>();
        UIHelper::SetImageWithSlice(image, Icon, image);
        ASSERT_TRUE(Bundle::IsRefetching("icon.ab"));
        replace(image);
        if (onItsWayToo) {
            ASSERT_TRUE(Bundle::IsRefetching("other.ab"));
            ASSERT_TRUE(StepUntil([] { return !Bundle::IsRefetching("icon.ab"); }));
            Step(3);
            EXPECT_EQ(image->GetSprite(), ResourceMgr::DefaultSprite());
        }
        ASSERT_TRUE(StepUntil([&] { return Cdn().Holding() == 1; }));
        Cdn().Release();
        ASSERT_TRUE(StepUntil([] { return !Bundle::IsRefetching("icon.ab") && !Bundle::IsRefetching("other.ab"); }));
        EXPECT_TRUE(StepUntil([&] { return image->GetSprite()->GetTexture()->Width() == 8; }, 5));
        Step(3);
        EXPECT_EQ(image->GetSprite()->GetTexture()->Width(), 8);
        Engine::DestroyImmediate(image->GetSceneObject());
        ResourceMgr::UpdateImmediate();
        ResourceMgr::Collect();
    }
}

} // namespace
} // namespace KVN::UI
