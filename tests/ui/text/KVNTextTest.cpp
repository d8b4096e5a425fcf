/*
 * Checks a text widget that shows either a localized key or a literal, and that reshapes, breaks
 * and mirrors Arabic. The fixture packages one key in English and Arabic and starts in English,
 * and tests switch the language before they set or load a text. Breaking and mirroring depend on
 * the rectangle and partly wait for a later frame, so several tests step frames between a change
 * and its check.
 */
#include "ui/widgets/text/KVNText.h"

#include "config/rtl/RTLSupport.h"
#include "platform/ui/layout/ContentSizeFitter.h"
#include "platform/ui/text/Font.h"
#include "support/config/Texts.h"
#include "support/ui/UITest.h"
#include "ui/RegisterTypes.h"
#include "ui/widgets/text/DynamicFontTextureRebuildTracker.h"

namespace KVN::UI {
namespace {

using Engine::TextAnchor;
using Localization::LocalizationMgr;
using Localization::RTLSupport;

const std::string Arabic = "مرحبا بكم في المدينة الجديدة";

class LocalizedText : public Testing::UITest {
protected:
    LocalizedText() {
        // Load makes components from their type names, so the types must be registered before a
        // test loads a layout.
        RegisterTypes();
        // The English text holds a backslash and an n, not a line break. The widget is what turns
        // the two characters into one.
        Testing::InitResources(
            Testing::WithTexts({{"LC_hi", "Hi\\nthere"}}, "en", Testing::WithTexts({{"LC_hi", Arabic}}, "ar")));
        LocalizationMgr::Init(LocalizationMgr::DefaultAssetPath, "en");
    }
};

TEST_F(LocalizedText, KeepsTheTextOfItsKeyUntilAskedAgainOrGivenALiteral) {
    const auto text = Make<KVNText>();
    text->SetKey("LC_hi");
    // A change of language does not touch a text that is already shown. Setting the key again
    // fetches it anew, even though the key is the same.
    LocalizationMgr::SetCurrentLanguage("ar");
    EXPECT_EQ(text->GetText(), "Hi\nthere");
    text->SetKey("LC_hi");
    EXPECT_EQ(text->GetText(), RTLSupport::Fix(Arabic));

    Step();
    // A literal drops the key. With nothing to show, the vertices of the earlier text must be gone
    // after the next frame.
    text->SetText("");
    Step();
    EXPECT_EQ(text->Key(), "");
    EXPECT_TRUE(text->GetCanvasRenderer()->Vertices().empty());
    text->SetText("Level\\n5");
    EXPECT_EQ(text->GetText(), "Level\n5");
}

TEST_F(LocalizedText, BreaksArabicForTheLargestSizeItHasHad) {
    const auto text = Make<KVNText>({0, 0, 80, 200});
    text->SetText(Arabic);
    EXPECT_THAT(text->GetText(), testing::HasSubstr("\n"));
    EXPECT_EQ(text->Alignment(), TextAnchor::UpperRight);
    // At 600 the text fits on one line, so its breaks go. Back at 80 they do not return, because
    // the breaks are made for the largest size so far.
    for (const float width : {600.0f, 80.0f}) {
        text->GetRectTransform()->SetSizeDelta({width, 200});
        EXPECT_EQ(text->GetText(), RTLSupport::Fix(Arabic));
    }
}

TEST_F(LocalizedText, IsNotMirroredWhenLockedOrOnOneLine) {
    const auto locked = Make<KVNText>();
    locked->SetLockTextAlignment(true);
    const auto oneLine = Make<KVNText>({0, 0, 80, 200});
    oneLine->SetHorizontalOverflow(Engine::HorizontalWrapMode::Overflow);
    // A locked alignment and an overflowing line each keep the text unbroken and on the left,
    // although its letters are still reshaped.
    for (const auto& text : {locked, oneLine}) {
        text->SetText(Arabic);
        EXPECT_EQ(text->GetText(), RTLSupport::Fix(Arabic));
        EXPECT_EQ(text->Alignment(), TextAnchor::UpperLeft);
    }
}

TEST_F(LocalizedText, WaitsForTheRebuildToEndBeforeItMirrors) {
    LocalizationMgr::SetCurrentLanguage("ar");
    const std::string layout = R"({"components": [{"$type": "KVN.UI.KVNText", "m_Key": "LC_hi"}]})";
    const auto text = Load(layout)->GetComponent<KVNText>();
    const auto doomed = Load(layout);
    // This runs a rebuild at once. The alignment may not change inside it, so it is still on the
    // left here and moves to the right in the next frame.
    Engine::Canvas::ForceUpdateCanvases();
    EXPECT_EQ(text->Alignment(), TextAnchor::UpperLeft);
    // This text goes while its own change is still waiting, and the wait must end without an
    // error.
    Engine::DestroyImmediate(doomed);
    Step();
    EXPECT_EQ(text->Alignment(), TextAnchor::UpperRight);
    EXPECT_THAT(Errors(), testing::IsEmpty());
}

TEST_F(LocalizedText, SettlesUnderASizeFitter) {
    LocalizationMgr::SetCurrentLanguage("ar");
    const auto text = Load(R"({"components": [{"$type": "KVN.UI.KVNText", "m_Key": "LC_hi"},
        {"$type": "ContentSizeFitter", "VerticalFit": "PreferredSize"}]})")
                          ->GetComponent<KVNText>();
    // Breaks depend on the size, and the fitter's size depends on the breaks. After three frames
    // the two must agree, so one more frame adds no rebuild.
    Step(3);
    const uint64_t rebuilds = Engine::RebuildQueue::RebuildCount();
    Step();
    EXPECT_EQ(Engine::RebuildQueue::RebuildCount(), rebuilds);
    EXPECT_GT(text->CachedTextGenerator().Lines().size(), 1u);
}

TEST_F(LocalizedText, TheTrackerRefreshesTextsOnceAfterAGlyphRebuild) {
    m_Canvas->GetSceneObject()->AddComponent<DynamicFontTextureRebuildTracker>();
    const auto text = Make<KVNText>();
    Step(2);
    // Raised before the handler is attached, so what is counted is the tracker's later refresh:
    // one in three frames, not one in each.
    Engine::Font::TextureRebuilt.Raise();
    int refreshes = 0;
    text->MaterialDirtied.Add([&] { ++refreshes; });
    Step(3);
    EXPECT_EQ(refreshes, 1);
    // The handler refers to a local variable and must be gone before the test returns.
    text->MaterialDirtied.Clear();
}

} // namespace
} // namespace KVN::UI
