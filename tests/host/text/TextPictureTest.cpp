/*
 * Draws rich text in the chat fixture and judges it by single pixels, pixel counts and a click.
 * Sprite corners serve directly as screen positions, while link boxes and text lines are shifted
 * by 10 first. Both tests step frames before they read sprites, boxes, lines or pixels.
 */
#include "support/draw/DrawTest.h"
#include "support/text/Chat.h"
#include "support/ui/UITest.h"

namespace KVN::UI {
namespace {

using Localization::LocalizationMgr;
using Testing::IsColor;

class TextPicture : public Testing::DrawTest, public Testing::Gestures {};

TEST_F(TextPicture, ShowsTwoPacksAndALinkThatTakesAClickOnItsSecondLine) {
    const Testing::Chat chat;
    Spawn<Engine::EventSystem>();
    const auto text =
        chat.Add("Won [1#gem] and [1#coin] 😀\u2764\uFE0F\nPlease read the [-2#terms of use and service] first.");
    int clicked = 0;
    text->OnHrefClick.Add([&](const std::string&, int id) { clicked = id; });
    Step(2);
    SavePicture("rich-text");

    // Two bracketed packs, then two emoji, in text order. The heart's variation selector yields no
    // fifth sprite.
    const Engine::Color32 colors[] = {{0, 0, 255}, {255, 255, 255}, {255, 220, 0}, {255, 0, 0}};
    ASSERT_EQ(text->Sprites().size(), std::size(colors));
    for (size_t i = 0; i < std::size(colors); ++i) {
        const glm::ivec3 middle((text->Sprites()[i].positions[0] + text->Sprites()[i].positions[2]) / 2.0f);
        EXPECT_THAT(PixelAt(middle.x, middle.y), IsColor(colors[i].R, colors[i].G, colors[i].B));
    }
    ASSERT_EQ(text->Links()[0].boxes.size(), 2u);
    const Engine::Rect box = text->Links()[0].boxes[1];
    // The strip reaches from 4 pixels below the box up to its lower edge. One unbroken line there
    // lights box.Width pixels, of which one may be missing.
    EXPECT_GT(CountPixels({box.X + 10, box.Y + 6, box.Width, 4}, testing::Not(IsColor(0, 0, 0, 60))), box.Width - 2);
    Click(box.Center() + 10.0f);
    EXPECT_EQ(clicked, 2);
}

TEST_F(TextPicture, AKeyBoundTextMovesToTheRightInArabic) {
    const Testing::Chat chat(Testing::WithTexts(
        {{"LC_hi", "Welcome to the new city, commander. You have 25 soldiers."}}, "en",
        Testing::WithTexts({{"LC_hi", "مرحبا بك في المدينة الجديدة أيها القائد العظيم. لديك 25 جنديا."}}, "ar")));
    LocalizationMgr::Init(LocalizationMgr::DefaultAssetPath, "en");
    const auto text = chat.Add<KVNText>("");
    text->SetKey("LC_hi");
    Step();
    SavePicture("text-english");

    LocalizationMgr::SetCurrentLanguage("ar");
    text->SetKey("LC_hi");
    text->SetAllDirty();
    Step(2);
    SavePicture("text-arabic");
    const auto lastLine = text->CachedTextGenerator().Lines().back();
    // TopY less the height is the line's lower edge. The last line is short, so its ink shows
    // which side the text is set from.
    const float y = 10 + lastLine.TopY - lastLine.Height;
    EXPECT_EQ(CountPixels({10, y, 40, lastLine.Height}, IsColor(255, 255, 255, 90)), 0);
    EXPECT_GT(CountPixels({270, y, 40, lastLine.Height}, IsColor(255, 255, 255, 90)), 20);
}

} // namespace
} // namespace KVN::UI
