/*
 * Tests how text is measured, wrapped and turned into quads, how fonts fall back, and how text
 * components show the result. The first tests call the generator directly with the shared
 * Settings, while later ones step whole components on the canvas. Expected numbers rest on
 * ideographs being as wide as the font size and a line at size 20 being 27 high. Tests that
 * provoke a font error clear the log at the end, as the fixture demands.
 */
#include "CanvasFixture.h"
#include "base/io/File.h"
#include "base/text/Utf.h"
#include "host/DesktopFonts.h"
#include "platform/render/Rendering.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextMesh.h"

namespace {

using namespace Engine;
using namespace testing;

struct Texts : Testing::CanvasFixture {
    TextGenerator Generator;
    // The pivot is the top left corner, so y falls from 0 downwards. The large extents keep short
    // texts from wrapping unless a test narrows them.
    TextGenerationSettings Settings{.FontSize = 20, .Extents = {1000, 1000}, .Pivot = {0, 1}};

    float WidthOf(std::string_view text) { return Generator.GetPreferredWidth(text, Settings); }

    // Leaves the text in Generator, so a test can go on to ask about the same layout.
    std::vector<int> LineStarts(std::string_view text) {
        Generator.Populate(text, Settings);
        std::vector<int> starts;
        for (const LineInfo& line : Generator.Lines()) {
            starts.push_back(line.StartCharIndex);
        }
        return starts;
    }

    // A unit has four vertices in a row, and the second and fourth are opposite corners. A unit
    // that draws nothing gives zero.
    Vector2 QuadSize(size_t unit) const {
        const auto quad = Generator.Vertices().subspan(4 * unit, 4);
        return quad[1].Position - quad[3].Position;
    }
};

TEST_F(Texts, EveryUnitOfTheMarkupHasARecordAndAQuadAndSoHasTheEnd) {
    const std::string text = "<color=#3E9C1A>a</color> 😀<quad size=24 width=1.5 />中";
    Generator.Populate(text, Settings);
    const size_t units = Base::Utf16Length(text);
    ASSERT_EQ(Generator.Characters().size(), units + 1);
    ASSERT_EQ(Generator.Vertices().size(), 4 * (units + 1));
    EXPECT_EQ(QuadSize(0), Vector2(0));
    // The opening tag takes units 0 to 14, which makes the letter unit 15.
    EXPECT_EQ(Generator.Vertices()[4 * 15].Tint, (Color32{0x3E, 0x9C, 0x1A, 255}));
    // The emoji is a surrogate pair at 25 and 26, and its second half has a record but no width.
    EXPECT_EQ(Generator.Characters()[26].CharWidth, 0);
    // The whole quad tag draws at its first unit, 24 high and 24 * 1.5 = 36 wide.
    EXPECT_EQ(QuadSize(27), Vector2(36, 24));
    EXPECT_EQ(Generator.Characters()[units - 1].CharWidth, 20);
    EXPECT_EQ(Generator.Vertices()[4 * (units - 1)].Tint, (Color32{255, 255, 255, 255}));
    EXPECT_EQ(Generator.Characters().back().CursorPos.x, WidthOf(text));
}

TEST_F(Texts, SoundTagsApplyAndAllOthersStayText) {
    // The widths are 40, 10 and 20: the size 9.6 is rounded up, and tag names match in either
    // case.
    EXPECT_EQ(WidthOf("<size= 40>中</size><SIZE=9.6>中</SIZE><i><color=red>中</color></i>"), 70);
    EXPECT_GT(WidthOf("<b>word</b>"), WidthOf("word"));
    // Markup that is unclosed, unopened, unknown or has a bad value is shown as written, so it
    // must measure the same with rich text switched off.
    for (const char* text : {"<b>open", "closed</b>", "<u>x</u>", "<size=big>x</size>", "<color=#12>x</color>", "a<b",
                             "<size=-3>x</size>", "<>", "</quad>"}) {
        Settings.RichText = true;
        const float rich = WidthOf(text);
        Settings.RichText = false;
        EXPECT_EQ(rich, WidthOf(text)) << text;
    }
}

TEST_F(Texts, WrapsAtSpacesBetweenIdeographsAndInsideOverlongWords) {
    Settings.Extents.x = WidthOf("aaa aaa");
    // The space at the break does not count towards the width, so two words fit exactly.
    EXPECT_THAT(LineStarts("aaa aaa aaa"), ElementsAre(0, 8));
    // The tag does not divide the word: its four letters are too wide for the rest of the line and
    // move down together.
    EXPECT_THAT(LineStarts("aaa aa<i>aa</i>"), ElementsAre(0, 4));
    EXPECT_THAT(LineStarts("aaaaaaaa"), ElementsAre(0, 6));
    // A newline at the very end still opens an empty last line.
    EXPECT_THAT(LineStarts("a\n\na\n"), ElementsAre(0, 2, 3, 5));
    EXPECT_THAT(LineStarts(""), ElementsAre(0));
    Settings.Extents.x = 60;
    EXPECT_THAT(LineStarts("一二三四五六七"), ElementsAre(0, 3, 6));
    // The full stop may not begin a line, so it takes the character before it along.
    EXPECT_THAT(LineStarts("一二三。四"), ElementsAre(0, 2));
    Settings.Extents.x = 0;
    // A line takes at least one character, or a width of zero would never get to the end.
    EXPECT_THAT(LineStarts("ab"), ElementsAre(0, 1));
}

TEST_F(Texts, TruncatesAlignsSpacesAndFits) {
    Settings.Extents = {100, 60};
    // Two lines take 54 of the 60 and a third would need 81, so it is dropped. The preferred
    // height below is not cut by the extents.
    EXPECT_THAT(LineStarts("一\n二\n三"), ElementsAre(0, 2));
    EXPECT_EQ(Generator.VisibleCharacterCount(), 4);
    EXPECT_EQ(Generator.GetPreferredHeight("一\n二\n三", Settings), 81);
    Settings.LineSpacing = 2;
    // The doubled spacing applies to the second line only: 27 + 54 = 81.
    EXPECT_EQ(Generator.GetPreferredHeight("一\n二", Settings), 81);

    Settings.Alignment = TextAnchor::LowerRight;
    Generator.Populate("一", Settings);
    // The character ends at the right edge, 100 - 20 = 80, and its line rests on the bottom, -60 +
    // 27 = -33.
    EXPECT_EQ(Generator.Characters()[0].CursorPos, Vector2(80, -33));

    Settings.BestFit = true;
    Generator.Populate("一二三四", Settings);
    // Best fit may go above the set size of 20: four characters of 25 fill the width of 100.
    EXPECT_EQ(Generator.FontSizeUsed(), 25);
}

TEST_F(Texts, HostileMarkupNeitherHangsNorCrashes) {
    Settings.Extents = {200, 100};
    for (const std::string_view piece : {"<", "<b>", "</b>", "<color=", "<b><i>x</b>", " ", "\xFF", "a\u0301",
                                         "<quad size=1e38 width=1e38/>", "<size=1e30>W</size>"}) {
        std::string text;
        while (text.size() < 100'000) {
            text += piece;
        }
        Generator.Populate(text + "end", Settings);
        // Whatever the markup, the records and the quads must stay in step.
        EXPECT_EQ(Generator.Vertices().size(), 4 * Generator.Characters().size()) << piece;
    }
}

TEST_F(Texts, AFontFallsBackToTheDefaultsAndRefusesRubbish) {
    const auto arabic = Create<Font>(Base::File::ReadBytes(Host::DesktopFonts()[1]));
    // The font is asked for a Latin letter, an Arabic form and an ideograph, and answers for the
    // default fonts as well as for itself.
    for (const char32_t character : {U'W', U'\uFEE3', U'中'}) {
        EXPECT_TRUE(arabic->HasCharacter(character));
        EXPECT_GT(Font::Default()->GetCharacterInfo(character, 20).Bounds.Width, 0);
    }
    EXPECT_FALSE(arabic->HasCharacter(U'\U0010FFFD'));
    EXPECT_THROW(Create<Font>(Base::ToBytes("not a font")), Base::InvalidDataException);
}

TEST_F(Texts, AMissingFontIsReportedOnceAndTheRestIsDrawn) {
    Font::SetDefaultFiles(std::array{Testing::ScratchDir() / "Gone.ttf"});
    Add<Text>()->SetText("Hello");
    Add<Image>();
    Step(3);
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("Gone.ttf")));
    EXPECT_GE(Rendering::Statistics().DrawCalls, 1);
    ClearLog();
}

TEST_F(Texts, ALaterDefaultFontIsReadOnlyWhenACharacterNeedsIt) {
    const auto fonts = Host::DesktopFonts();
    Font::SetDefaultFiles(std::array{fonts[0], Testing::ScratchDir() / "Gone.ttf", fonts[2]});
    // The first font has this letter, so the missing second file is not opened yet.
    EXPECT_GT(Font::Default()->GetCharacterInfo(U'W', 20).Bounds.Width, 0);
    EXPECT_THAT(Errors(), IsEmpty());
    // The second request must not report the missing file again.
    for (int ask = 0; ask < 2; ++ask) {
        EXPECT_GT(Font::Default()->GetCharacterInfo(U'中', 20).Bounds.Width, 0);
    }
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("Gone.ttf")));
    ClearLog();
}

TEST_F(Texts, MeshesAreRefilledInTheFrameThatRebuildsTheGlyphTexture) {
    // Opts out of the rebuild notice, yet its mesh has to follow the glyphs when they move.
    struct Quiet : Text {
        Quiet() { m_IgnoreFontTextureRebuild = true; }
    };
    const Engine::Ref<Text> texts[] = {Add<Text>(), Add<Quiet>()};
    for (const auto& text : texts) {
        text->SetText("a");
    }
    const auto filler = Add<CanvasTextMesh>();
    filler->SetFontSize(400);
    // First enough to make the texture grow, then enough to make it start over.
    for (const char* letters : {"ABCDEF", "国圆圈图园围固圃圄圉圊圜", "回因团困囵囹囫囤囡囝囚四", "冈同网罔周"}) {
        filler->SetText(letters);
        Step();
        for (const auto& text : texts) {
            // Vertex 3 is the bottom left corner and carries the lowest texture coordinates. They
            // must match where the letter, at size 14, lies now and not where it lay a frame ago.
            EXPECT_EQ(text->GetCanvasRenderer()->Vertices()[3].UV0,
                      Font::Default()->GetCharacterInfo(U'a', 14).UV.Min());
        }
    }
    EXPECT_EQ(Font::GlyphTexture()->Width(), 2048);
}

TEST_F(Texts, AnOverriddenTextIsWhatIsShownAndMeasuredAtTheCanvasScale) {
    struct Doubled : Text {
        std::string GetText() override { return Text::GetText() + Text::GetText(); }
    };
    Root->SetScaleFactor(2);
    const auto text = Add<Doubled>();
    text->SetText("中");
    Step();
    // Two characters of 14, as the override doubles the text. The generator works in pixels at
    // scale 2, so a single one is 28 wide there, while the mesh is back in canvas units from the
    // left edge at -50.
    EXPECT_EQ(text->PreferredWidth(), 28);
    EXPECT_EQ(text->CachedTextGenerator().Characters()[0].CharWidth, 28);
    EXPECT_EQ(text->GetCanvasRenderer()->Vertices().back().Position.x, -50 + 28);
}

TEST_F(Texts, AWorldTextNeedsNoCanvasAboveIt) {
    const auto text = Spawn<WorldTextMesh>();
    // The text gets a canvas of its own, in world space.
    EXPECT_EQ(text->GetCanvas()->GetRenderMode(), RenderMode::WorldSpace);
    EXPECT_EQ(text->GetTransform()->Position(), Vector3(0));
}

} // namespace
