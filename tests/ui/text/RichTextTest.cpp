/*
 * Checks rich text that mixes words with emoji, sprites and links written as bracketed tags. Emoji
 * are first turned into tags, tags that can be resolved become quads or links, and the sprites are
 * drawn by shared graphics, one for each group. The fixture's chat supplies the sprites and shows
 * what was drawn, so tests change a text, step a frame and count vertices, four to a sprite.
 */
#include "base/text/Utf.h"
#include "platform/ui/text/Font.h"
#include "support/text/Chat.h"
#include "support/ui/UITest.h"
#include "ui/widgets/text/Foundation.h"

namespace KVN::UI {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

// A tag names the code points of a sequence in hexadecimal, joined by underscores. A joiner counts
// only between two emoji and is otherwise kept as text. Regional indicators pair from the left, so
// three of them give one pair and one single. Half a surrogate pair stays as it is.
TEST(Emoji, BecomeOneTagForEachSequenceAndNoTextIsLost) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"plain", u"plain"},
        {u"a😀b😀😀c", u"a[1F600]b[1F600][1F600]c"},
        {u"👨\u200D👩", u"[1F468_200D_1F469]"},
        {u"👨\u200D\u2695\uFE0F", u"[1F468_200D_2695_FE0F]"},
        {u"👍\U0001F3FD\u2764\uFE0F👁\uFE0F", u"[1F44D_1F3FD][2764_FE0F][1F441_FE0F]"},
        {u"\U0001F1E9\U0001F1EA\U0001F1EB \U0001F1F7", u"[1F1E9_1F1EA][1F1EB] [1F1F7]"},
        {u"\uFE0Fa", u"\uFE0Fa"},
        {u"😀 text \U0001F3FD", u"[1F600] text [1F3FD]"},
        {u"a\u200Db😀\u200Dc\u200D😀\u200D", u"a\u200Db[1F600]\u200Dc\u200D[1F600]\u200D"},
        {u"\xD83D-\xDE00\uFE0F😀", u"\xD83D-\xDE00\uFE0F[1F600]"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(Foundation::ReplaceEmojiInStringWithTag(Base::ToUtf8(text), "[", "]"), Base::ToUtf8(expected));
    }
}

class RichText : public Testing::UITest {
protected:
    Testing::Chat m_Chat;
};

TEST_F(RichText, ConvertsTheTagsThatItCanResolve) {
    const std::string quad = "<quad size=24 width=1 />";
    // Tags that cannot be resolved stay as written, such as an unknown group or name, or a number
    // too large for an int. The lowest int is among them, as its positive counterpart does not
    // fit. A tag without a number is looked up among the emoji.
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"Hello [1#gem]", "Hello " + quad, false},
        {"[1#gem][1#coin]", quad + "<quad size=24 width=2 />", true},
        {"😀[#1F600]", quad + quad, false},
        {"[-1#terms]", "<color=#3E9C1A>[terms]</color>", true},
        {"[7#x][1#flat]🙂", "[7#x][1#flat][0#1F642]", false},
        {"[99999999999#[1#gem][-2147483648#x]", "[99999999999#[1#gem][-2147483648#x]", false},
        {"[1#gem][1#gem][1#gem][1#gem][1#gem][1#gem][1#gem]", quad + quad + quad + quad + quad + quad + quad, false},
    };
    const auto text = m_Chat.Add("");
    for (const auto& [input, markup, emojiOnly] : cases) {
        text->SetText(input);
        EXPECT_EQ(text->GetText(), markup);
        EXPECT_EQ(text->EmojiOnly(), emojiOnly) << input;
    }

    text->SetText("é[-3#terms][1#gem]");
    text->KeepColor = true;
    text->emojiScaleFactor = 1.5f;
    // Both settings are plain members, so the text must be rebuilt to take them up. The quad then
    // measures 24 * 1.5 = 36 and the link has no colour tag.
    text->Rebuild();
    EXPECT_EQ(text->GetText(), "éterms<quad size=36 width=1 />");
    // Positions count vertices, four to a character, and not bytes. The link follows one
    // character, so it starts at 4, and the sprite follows six, so its index is 24.
    EXPECT_EQ(text->Links()[0].startIndex, 4);
    EXPECT_EQ(text->Sprites()[0].index, 24);

    // Outside the chat no sprite can be found, so the tag stays and the emoji goes no further than
    // its own tag.
    const auto unmanaged = Make<KVNRichText>();
    unmanaged->SetText("[1#gem]😀");
    EXPECT_EQ(unmanaged->GetText(), "[1#gem][0#1F600]");
}

TEST_F(RichText, EachTextAddsAndRemovesOnlyItsOwnSprites) {
    const auto first = m_Chat.Add("😀[1#gem]");
    const auto second = m_Chat.Add("[1#coin]");
    // Steps one frame and returns how many sprites the emoji graphic and the second group's
    // graphic draw, over all texts together.
    const auto quads = [&] {
        Step();
        return std::vector{m_Chat.Drawn(0).size() / 4, m_Chat.Drawn(1).size() / 4};
    };
    EXPECT_THAT(quads(), ElementsAre(1, 2));
    second->SetText("[1#coin][1#gem]");
    EXPECT_THAT(quads(), ElementsAre(1, 3));
    first->SetText("[1#gem]");
    EXPECT_THAT(quads(), ElementsAre(0, 3));
    // Of the second group just the first text's gem is left. Once the second text is back and the
    // first is gone, its coin and gem make 2.
    second->SetEnabled(false);
    EXPECT_THAT(quads(), ElementsAre(0, 1));
    second->SetEnabled(true);
    Engine::Destroy(first->GetSceneObject());
    Step();
    EXPECT_THAT(quads(), ElementsAre(0, 2));
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(RichText, SpritesFollowTheirTextAndTakeItsAlphaButNotItsTint) {
    const auto text = m_Chat.Add("[1#gem]");
    text->SetColor({1, 0, 0, 0.5f});
    Step(2);
    // Taken as a copy, since the drawn vertices change when the text moves. An alpha of 0.5
    // becomes 127, while the red tint does not reach the sprite.
    const Engine::Vertex before = m_Chat.Drawn(1)[0];
    EXPECT_EQ(before.Tint, (Engine::Color32{255, 255, 255, 127}));
    text->GetRectTransform()->SetAnchoredPosition({60, 10});
    Step();
    EXPECT_FLOAT_EQ(m_Chat.Drawn(1)[0].Position.x, before.Position.x + 50);
}

TEST_F(RichText, WhatWasCutOffComesBackWhenTheRectangleGrows) {
    const auto text = m_Chat.Add("one\n[1#gem][-1#link]");
    const auto shownAt = [&](float height) {
        text->GetRectTransform()->SetSizeDelta({300, height});
        Step();
        return std::vector{m_Chat.Drawn(1).size() / 4, text->Links()[0].boxes.size()};
    };
    EXPECT_THAT(shownAt(200), ElementsAre(1, 1));
    // At a height of 30 the second line is cut off, and its sprite and link boxes go with it. The
    // link itself must stay in the list, so that its box can return with the height.
    EXPECT_THAT(shownAt(30), ElementsAre(0, 0));
    EXPECT_THAT(shownAt(200), ElementsAre(1, 1));
}

TEST_F(RichText, ALinkFromTheLeftEdgeHasABoxOnEachLineAndMayReplaceItsTextWhenClicked) {
    const auto text = m_Chat.Add("", {0, 0, 70, 100});
    text->KeepColor = true;
    text->SetText("[-4#none none]");
    std::vector<std::string> clicks;
    // The name is used after the text has been replaced, so it must not refer to data that the
    // replacement frees. The id arrives as 4 for a tag of -4.
    text->OnHrefClick.Add([&](const std::string& name, int id) {
        text->SetText("gone");
        clicks.push_back(name + std::to_string(id));
    });
    Step();
    // Copied, because a click replaces the text and with it the links. The first click falls in
    // the gap between the two lines and must hit neither box.
    const auto boxes = text->Links()[0].boxes;
    ASSERT_THAT(boxes, SizeIs(2));
    Click({20, (boxes[0].Y + boxes[1].YMax()) / 2});
    EXPECT_THAT(clicks, IsEmpty());
    Click(boxes[1].Center());
    EXPECT_THAT(clicks, ElementsAre("none none4"));
}

TEST_F(RichText, TheVisibleEndKeepsSpritesAndPairsWhole) {
    const auto text = m_Chat.Add("");
    // Taking a glyph as 20 wide and the coin as 2 * 24 = 48, the coin with the glyph after it
    // needs 68, which fits in 70 but not in 60. The last element is kept even where it does not
    // fit, as with a width of 5.
    const std::tuple<std::string, float, std::string> cases[] = {{"一二三", 50, "二三"},
                                                                 {"一二三", 5, "三"},
                                                                 {"一[1#coin]二", 70, "[1#coin]二"},
                                                                 {"一[1#coin]二", 60, "二"},
                                                                 {"一😀😀", 50, "😀😀"},
                                                                 {"一😀", 5, "😀"},
                                                                 {"[99999999999#x]", 999, "[99999999999#x]"},
                                                                 {"", 10, ""}};
    for (const auto& [input, width, visible] : cases) {
        EXPECT_EQ(text->GetVisibleRichTextRightToLeftInRect(input, {0, 0, width, 30}), visible);
    }
}

TEST_F(RichText, AnAuthoredTextIsMeasuredBeforeItsFirstFill) {
    const auto object = Load(R"({"components": [{"$type": "KVN.UI.KVNRichText", "Text": "一二", "FontSize": 20}]})");
    // No frame has passed since loading, so the width must be worked out on request: two glyphs of
    // 20 make 40.
    EXPECT_FLOAT_EQ(object->GetComponent<KVNRichText>()->PreferredWidth(), 40);
}

TEST_F(RichText, APackNamesItsGroupsByPlaceAndSurvivesAMissingTexture) {
    const auto pack = Engine::Create<KVNSpriteAsset>();
    pack->listSpriteGroup.resize(2);
    pack->listSpriteGroup[1].ListSpriteInfor.emplace_back().Name = "star";
    pack->ConvertHexadecimalTag();
    std::string tag;
    EXPECT_TRUE(pack->TryFindTagBySpriteName("star", tag));
    // The tag comes from the group's place in the list, counted from one: index 1 gives "02".
    EXPECT_EQ(tag, "02");

    pack->texSource.assetPath = "Assets/Missing.png";
    const auto graphic = Make<KVNSpriteGraphic>();
    graphic->MKVNSpriteAsset = pack;
    // When the texture cannot be loaded, the graphic falls back to plain white.
    EXPECT_EQ(graphic->MainTexture(), Engine::Texture::White());
}

} // namespace
} // namespace KVN::UI
