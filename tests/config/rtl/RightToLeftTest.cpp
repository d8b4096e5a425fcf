/*
 * Checks how Arabic text is shaped, reordered, wrapped and drawn, and how fonts and components
 * take part in that. The string tests spell a case in capitals, turn it into letters, run it
 * through LocalizationMgr::Fix or RTLSupport::Fix and compare the result in visual order, leftmost
 * character first. Later tests look at what instantiated components show, and the last one counts
 * coloured pixels in a drawn picture. The language is switched by a static call, which must come
 * before the lines that rely on it.
 */
#include "base/io/File.h"
#include "base/text/Strings.h"
#include "base/text/Utf.h"
#include "config/components/KVNTextMeshPro.h"
#include "config/components/KeyBoundText.h"
#include "config/components/RtlLayout.h"
#include "config/components/TextExtension.h"
#include "config/text/InlineTag.h"
#include "host/DesktopFonts.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/layout/GridLayoutGroup.h"
#include "platform/ui/text/Font.h"
#include "resources/bundles/Bundle.h"
#include "resources/facade/ResourceMgr.h"
#include "support/config/Texts.h"
#include "support/content/ContentTest.h"
#include "support/draw/DrawTest.h"

namespace {

using namespace KVN;
using namespace Localization;
using namespace Testing;
using namespace testing;

/// Editors reorder Arabic, so these tests spell it in capitals. B and T join both ways, A only to the letter before
/// it, L forms a ligature with A; D and R never join here, and stand for their isolated forms in what is expected.
std::string Spell(std::string text, bool asShown) {
    // These capitals are replaced wherever they stand, so Latin text and tag names in the cases
    // keep to lower case. Forms written as escapes pass through, which is how joined shapes get
    // into an expected string.
    const std::array<const char*, 3> letters[]{{"B", "\u0628", "\uFE8F"}, {"T", "\u062A", "\uFE95"},
                                               {"A", "\u0627", "\uFE8D"}, {"L", "\u0644", "\uFEDD"},
                                               {"D", "\u062F", "\uFEA9"}, {"R", "\u0631", "\uFEAD"}};
    for (const auto& [name, letter, isolated] : letters) {
        text = Base::Replace(text, name, asShown ? isolated : letter);
    }
    return text;
}

void ExpectFixed(std::initializer_list<std::pair<const char*, const char*>> cases) {
    for (const auto& [typed, shown] : cases) {
        EXPECT_EQ(LocalizationMgr::Fix(Spell(typed, false)), Spell(shown, true)) << typed;
    }
}

class RightToLeft : public EngineTest {
protected:
    RightToLeft() { Engine::Font::SetDefaultFiles(Host::DesktopFonts()); }
};

TEST_F(RightToLeft, JoinsLettersAcrossMarksAndStyles) {
    // "BTB" comes back as final, medial and initial forms, last letter first. Marks and style tags
    // do not interrupt the joining, but a link does: the letters around [1#x] keep their isolated
    // forms.
    ExpectFixed({{"BTB", "\uFE90\uFE98\uFE91"},
                 {"LA BLA", "\uFEFC\uFE91 \uFEFB"},
                 {"L\u064EA", "\u064E\uFEFB"},
                 {"B\u064ET", "\uFE96\u064E\uFE91"},
                 {"B\u0651\u064ET", "\uFE96\uFC60\uFE91"},
                 {"B<b>T</b>B", "\uFE90<b>\uFE98</b>\uFE91"},
                 {"B[1#x]T", "T[1#x]B"}});
    // With these flags the letters are joined but stay in reading order. The first flag chooses
    // U+FBFC and U+06F1 for the yeh and the digit, while the 1 inside the size tag is left alone.
    EXPECT_EQ(RTLSupport::Fix(Spell("BT 1", false), false, true, false, false), "\uFE91\uFE96 \u0661");
    EXPECT_EQ(RTLSupport::Fix("\u064A <size=1>1</size>", true, true, false, false), "\uFBFC <size=1>\u06F1</size>");
}

TEST_F(RightToLeft, KeepsLatinNumbersTagsAndLinksReadable) {
    // Latin runs and numbers keep their inner order and only trade places with the Arabic around
    // them. <cut/> splits such a run, so its halves are placed right to left as "cdab"; <clip/>
    // reverses each side by itself but keeps the sides in typed order. When reordering or a line
    // break tears a styled stretch apart, each piece gets its own pair of tags.
    ExpectFixed({{"D abc def R 1,250", "1,250 R abc def D"},
                 {"D (R)", "(R) D"},
                 {"D <color=red>R <b>ab</b></color> cd", "<color=red><b>ab</b></color> cd<color=red> R</color> D"},
                 {"D <ltr>1 - 2</ltr> R", "R 1 - 2 D"},
                 {"D ab<cut/>cd", "cdab D"},
                 {"DR<clip/>RD", "RDDR"},
                 {"\n<b>D\nR</b>\n", "\n<b>D</b>\n<b>R</b>\n"},
                 {"D [-1#DR] [0#1f600] <quad size=9 />", "<quad size=9 /> [0#1f600] [-1#RD] D"},
                 {"D 👩‍💻🇪🇬", "🇪🇬👩‍💻 D"},
                 {"D <b>R", "R<b> D"}});
    // Asked before the next case, because an opening tag without its end is not reported, while a
    // stray closing tag is. Its position 1 counts the D as one character, though it takes two
    // bytes.
    EXPECT_THAT(Errors(), IsEmpty());
    ExpectFixed({{"D</b>R", "R</b>D"}});
    EXPECT_THAT(Errors(), ElementsAre("阿语富文本标记配对异常: Rich text tag match exception: </b>, tag pos: (1, 4)"));
}

TEST_F(RightToLeft, TurnsLatinLabelsOnlyInArabic) {
    EXPECT_FALSE(RTLSupport::NeedFix("hp: 5"));
    EXPECT_EQ(LocalizationMgr::LTR("x") + LocalizationMgr::Cut(), "x");
    LocalizationMgr::SetCurrentLanguage("ar");
    EXPECT_EQ(LocalizationMgr::Fix("hp: " + LocalizationMgr::Cut() + "5"), "5 :hp");
    // These run after the switch to Arabic; before it even "hp: 5" is left alone, so they would
    // prove nothing.
    for (const char* text : {"", "plain", "12:30 a: b", ": a", "end:"}) {
        EXPECT_FALSE(RTLSupport::NeedFix(text)) << text;
    }
}

TEST_F(RightToLeft, WrapsFromTheTopDownWithoutSplittingLinks) {
    Engine::TextGenerator generator;
    // The line is as wide as the fitting text in its shown forms, plus a margin of 1.
    const auto wrap = [&](const char* typed, const char* fitting) {
        const float width = generator.GetPreferredWidth(Spell(fitting, true), {}) + 1;
        return RTLSupport::Fix(Spell(typed, false), generator, {.Extents = {width, 1}});
    };
    // The words typed first stay on top: DD and RD fill the first line, DR and RR the second, D
    // the third. The bold pair is closed and opened again at the break.
    const FixResult wrapped = wrap("\n\nDD <b>RD DR RR</b> D\n\nR", "DD <b>RD </b>");
    EXPECT_EQ(wrapped.text, Spell("\n\n<b>DR</b> DD\n<b>RR RD </b>\nD \n\nR", true));
    EXPECT_TRUE(wrapped.generateNewLines && wrapped.serialOrder);
    // The width would take the link's first R, yet the link moves to the next line whole.
    EXPECT_EQ(wrap("DD [-1#R R R R R R R R R]", "DD [-1#R").text, Spell(" DD\n[-1#R R R R R R R R R]", true));
    EXPECT_FALSE(wrap("D <ltr>a</ltr>", "D a").generateNewLines);
}

TEST_F(RightToLeft, KeepsTheFontUntilItsSubstituteLoads) {
    const auto font = Engine::Create<Engine::Font>();
    font->SetName("Q9Noto");
    InitResources({{"Assets/Q9/Res/Common/Fonts/SFArabicRounded-Regular.ttf",
                    std::string(Base::AsText(Base::File::ReadBytes(Host::DesktopFonts()[1].string())))}});
    // The substitute can be loaded in both checks; the name of the font decides whether it is
    // replaced.
    EXPECT_EQ(RTLSupport::RemapFont(font), font);
    font->SetName("Q9Burbank");
    EXPECT_EQ(RTLSupport::RemapFont(font)->Name(), "SFArabicRounded-Regular");
}

class RightToLeftFromTheCdn : public ContentTest {};

// A substitute font whose cached bundle is found damaged leaves the font in place while the copy is fetched again, and
// takes its place once the copy is back.
TEST_F(RightToLeftFromTheCdn, TheSubstituteOfAFontIsTakenOnceItsDamagedBundleIsBack) {
    Publish(1, {{"fonts.ab",
                 {{"Assets/Q9/Res/Common/Fonts/SFArabicRounded-Regular.ttf",
                   std::string(Base::AsText(Base::File::ReadBytes(Host::DesktopFonts()[1].string())))}}}});
    Await(ResourceMgr::Init());
    Announce({{"Main", "1", ResourceManagement::UpdateType::UpdateOnDemand}});
    Await(ResourceMgr::PullManifest({ResourceManagement::UpdateType::UpdateOnDemand}));
    PutInCache("fonts.ab");
    DamageCachedCopy("fonts.ab");
    const auto font = Engine::Create<Engine::Font>();
    font->SetName("Q9Burbank");
    // This lookup has to come before the wait: with no fetch under way the wait would end at once.
    EXPECT_EQ(RTLSupport::RemapFont(font), font);
    ASSERT_TRUE(StepUntil([] { return !ResourceManagement::Bundle::IsRefetching("fonts.ab"); }));
    EXPECT_EQ(RTLSupport::RemapFont(font)->Name(), "SFArabicRounded-Regular");
}

TEST(InlineTag, FindsSpritesAndLinks) {
    // A missing number, or a lone minus, counts as 0, and 99999999999 does not fit in 32 bits, so
    // that tag is passed over. A name has at least one character, which makes the first ] of
    // [12#]] the name.
    const std::string_view text = "[x] [#a] [-#b][99999999999#c] [12#]] [-3#d\ne] [1#open";
    std::vector<std::pair<int, std::string_view>> found;
    for (auto tag = UI::InlineTag::Find(text); tag; tag = UI::InlineTag::Find(text, tag->End)) {
        found.emplace_back(tag->Number, text.substr(tag->NameStart, tag->NameLength()));
    }
    EXPECT_THAT(found, ElementsAre(Pair(0, "a"), Pair(0, "b"), Pair(12, "]"), Pair(-3, "d\ne")));
}

using TextComponents = RightToLeft;

TEST_F(TextComponents, ShowTheirKeyUntilATextIsSet) {
    InitTexts({{"LC_a", "one\\ntwo"}, {"LC_b", Spell("DR", false)}});
    const auto object = InstantiateLayout(R"({"components": [{"$type": "KVN.UI.KVNTextMeshProUGUI"},
        {"$type": "KVN.UI.TextMeshProLocalization", "Key": "LC_a"}]})");
    const auto mesh = object->GetComponent<Engine::Text>();
    const auto binding = object->GetComponent<UI::TextMeshProLocalization>();
    EXPECT_EQ(mesh->GetText(), "one\ntwo");
    binding->SetKey("LC_b");
    // The text of the new key must survive switching the object off and on. It is reordered for
    // its Arabic letters, although no language is set here.
    object->SetActive(false);
    object->SetActive(true);
    EXPECT_EQ(mesh->GetText(), Spell("RD", true));
    EXPECT_EQ(binding->Key(), "");
    EXPECT_EQ(UI::TextExtension::GetTextLength(*mesh, "mm"), 2 * mesh->GetFont()->Advance('m', mesh->FontSize()));
}

TEST_F(TextComponents, AUniformTextReachesNewActiveChildren) {
    const auto uniform = Spawn<UI::UniformText>();
    uniform->SetText("same");
    const auto shown = Spawn<Engine::Text>();
    const auto hidden = Spawn<Engine::Text>();
    // Switched off before it gets its parent, so it is already inactive when it joins.
    hidden->GetSceneObject()->SetActive(false);
    hidden->GetTransform()->SetParent(uniform->GetTransform());
    shown->GetTransform()->SetParent(uniform->GetTransform());
    EXPECT_EQ(shown->GetText(), "same");
    EXPECT_EQ(hidden->GetText(), "");
}

TEST_F(TextComponents, LayoutsAreMirroredInArabic) {
    InitTexts({});
    // The range is spliced into the JSON right after the type, so it is either empty or begins
    // with a comma.
    const auto build = [](const char* range) {
        const auto root = InstantiateLayout(fmt::format(
            R"({{"components": [{{"$type": "Engine.GridLayoutGroup"}}, {{"$type": "KVN.Localization.LayoutRtlAlignment"}},
                {{"$type": "KVN.Localization.ChildrenReorder"{}}}],
                "children": [{{"name": "a"}}, {{"name": "b"}}, {{"name": "c"}}, {{"name": "d"}}]}})",
            range));
        std::string order;
        for (const auto& child : root->GetTransform()->Children()) {
            order += child->Name();
        }
        return std::pair(order, root->GetComponent<Engine::LayoutGroup>()->ChildAlignment());
    };
    EXPECT_THAT(build(""), Pair("abcd", Engine::TextAnchor::UpperLeft));
    LocalizationMgr::SetCurrentLanguage("ar");
    EXPECT_THAT(build(""), Pair("dcba", Engine::TextAnchor::UpperRight));
    // Both ends of the range are included: b and c trade places, a and d stay.
    EXPECT_EQ(build(R"(, "startIndex": 1, "endIndex": 2)").first, "acbd");
}

class ArabicOnScreen : public DrawTest {
protected:
    ArabicOnScreen() : DrawTest(480, 240) { Engine::Font::SetDefaultFiles(Host::DesktopFonts()); }
};

TEST_F(ArabicOnScreen, BeginsAtTheTopRightAndEndsBelow) {
    const auto canvas = Spawn<Engine::Canvas>();
    const auto rect = Engine::RectTransform::Create("Text", canvas->GetTransform());
    // Stretched over the canvas, the text gets the 480 by 240 that Fix is told below; with another
    // size its line breaks would not match the drawn ones.
    rect->SetAnchors({0, 0}, {1, 1});
    rect->SetOffsets({0, 0}, {0, 0});
    const auto text = rect->GetSceneObject()->AddComponent<Engine::Text>();
    text->SetFontSize(28);
    text->SetAlignment(Engine::TextAnchor::UpperRight);
    const FixResult fixed = RTLSupport::Fix(
        "<color=#FF0000>مرحبا</color> بك يا Sir John! حصلت على <color=#FFFF00>1,250 قطعة ذهبية من التحالف</color> "
        "(المستوى 12) عند <ltr>X:10 Y:25</ltr> والسلام <color=#00FF00>عليكم</color>",
        text->CachedTextGenerator(), text->GetGenerationSettings({480, 240}));
    text->SetText(fixed.text);
    Step();
    SavePicture("arabic");

    EXPECT_EQ(text->CachedTextGenerator().Lines().size(), Base::Split(fixed.text, '\n').size());
    // The boxes are x, y, width and height, with y counted from the bottom. The first word typed,
    // in red, belongs in the top right corner, and the last, in green, below 160.
    EXPECT_GT(CountPixels({400, 190, 80, 50}, IsColor(255, 0, 0, 40)), 20);
    EXPECT_EQ(CountPixels({0, 0, 400, 240}, IsColor(255, 0, 0, 40)), 0);
    EXPECT_GT(CountPixels({0, 0, 480, 160}, IsColor(0, 255, 0, 40)), 20);
    EXPECT_THAT(Errors(), IsEmpty());
}

} // namespace
