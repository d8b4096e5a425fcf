/*
 * Types, clicks and drags in an input field and checks its text, what its label shows, its
 * selection and the events it sends. The field holds the whole text, while the label gets just the
 * part that fits, or stars for a password. Input comes either from keys or from a touch keyboard
 * whose text the field reads, filters and writes back on a step. The fixture logs submits and ends
 * of edits in one list, so their order can be checked too.
 */
#include "platform/ui/controls/InputField.h"
#include "platform/ui/text/Text.h"
#include "support/ui/UITest.h"

namespace {

using namespace Engine;
using testing::ElementsAre;

/// A CJK glyph is as wide as the font size, so five fill a line.
class InputFieldTest : public Testing::UITest {
protected:
    InputFieldTest() {
        // Five glyphs of 20 need 100, so 101 takes them with a little to spare but no sixth. The
        // field exists already, because member initializers run before this body.
        m_Label = Make<Text>({0, 0, 101, 70}, m_Field->GetTransform());
        m_Label->SetFontSize(20);
        m_Field->SetTextComponent(m_Label);
        m_Field->SetPlaceholder(Make<Text>({0, 0, 101, 70}, m_Field->GetTransform()));
        // The field outlives the test, and ends its edit when it goes.
        Listen(m_Field->Submitted, [this](const std::string& text) { m_Events.push_back("submit " + text); });
        Listen(m_Field->EditEnded, [this](const std::string& text) { m_Events.push_back("end " + text); });
    }

    Ref<InputField> m_Field = Make<InputField>({100, 100, 101, 70});
    Ref<Text> m_Label;
    std::vector<std::string> m_Events;
};

TEST_F(InputFieldTest, TypingEditsAtTheCaretAndKeepsPairsWhole) {
    TouchKeyboard::SetSupported(false);
    Type("ignored");
    EXPECT_TRUE(m_Field->Placeholder()->Enabled());
    Click(m_Field);
    // The line break is dropped by a single-line field when it comes as text; it neither submits
    // nor ends the edit.
    Type("a😀b\n");
    EXPECT_FALSE(m_Field->Placeholder()->Enabled());
    PressKey(KeyCode::LeftArrow);
    // The caret stands behind the emoji, and one Backspace must remove all of it, leaving "ab"
    // with the caret after the "a".
    PressKey(KeyCode::Backspace);
    Type("<b>");
    EXPECT_EQ(m_Label->GetText(), "a<b>b");
    EXPECT_FALSE(m_Label->SupportRichText());
    // Selects from the caret back to the start, "a<b>", so the typed "x" replaces that and leaves
    // "xb".
    PressKey(KeyCode::Home, KeyCode::Shift);
    Type("x");
    PressKey(KeyCode::Return);
    EXPECT_FALSE(m_Field->IsFocused());

    Click(m_Field);
    PressKey(KeyCode::A, KeyCode::Control);
    Type("oops");
    EXPECT_EQ(m_Field->GetText(), "oops");
    PressKey(KeyCode::Escape);
    // Escape puts back "xb", the text from before the second edit, in place of "oops". It ends the
    // edit without a submit.
    EXPECT_THAT(m_Events, ElementsAre("submit xb", "end xb", "end xb"));
}

TEST_F(InputFieldTest, ContentTypesLimitsAndTheHookFilterWhatIsEntered) {
    // Each case gives type, limit, typed text and what the label shows; a limit of 0 means none. A
    // minus counts only at the start and a point only once. With a limit of 2 the emoji does not
    // fit after "a", so it is left out whole and not cut.
    const std::tuple<ContentType, int, const char*, const char*> cases[] = {
        {ContentType::IntegerNumber, 0, "-1-2.x3", "-123"},
        {ContentType::DecimalNumber, 0, "1.2.3", "1.23"},
        {ContentType::Alphanumeric, 0, "a_Z 9é", "aZ9"},
        {ContentType::Standard, 2, "a😀", "a"},
        {ContentType::Password, 3, "abcd", "***"}};
    Click(m_Field);
    for (const auto& [type, limit, typed, shown] : cases) {
        m_Field->SetText("");
        m_Field->SetContentType(type);
        m_Field->SetCharacterLimit(limit);
        Type(typed);
        EXPECT_EQ(m_Label->GetText(), shown);
    }
    m_Field->SetValidator(
        [](const std::string&, int index, char32_t added) { return added == 'x' ? 0 : added + index; });
    m_Field->SelectAll();
    // The last case left "abc" in the field. The hook answers 0 for "x", which refuses it, and a
    // refused character must not delete the selection either.
    Type("x");
    EXPECT_EQ(m_Field->GetText(), "abc");
    // The hook adds the insert position to the character: "1" at 0 stays "1", at 1 it becomes "2",
    // and after the refused "x" it becomes "3" at 2.
    Type("11x1");
    EXPECT_EQ(m_Field->GetText(), "123");
}

TEST_F(InputFieldTest, TheTouchKeyboardEditsThroughValidationAndIsKeptAFrameWhenDone) {
    m_Field->SetText("12");
    m_Field->SetContentType(ContentType::IntegerNumber);
    Click(m_Field);
    const auto keyboard = TouchKeyboard::Current();
    ASSERT_TRUE(keyboard);
    EXPECT_GT(TouchKeyboard::Area().Height, 0);
    keyboard->SetText("1a52");
    Step();
    // The field filters what the keyboard holds and writes the result back, so both show the same
    // text. The selection reaching to 99 is cut to the three characters in the same way.
    EXPECT_EQ(keyboard->GetText(), "152");
    keyboard->SetSelection({0, 99});
    Step();
    EXPECT_EQ(m_Field->Selection(), (TextRange{0, 3}));

    keyboard->Close(KeyboardStatus::Done);
    Step();
    // The closed keyboard stays reachable for one more step, so code that runs after the edit can
    // still ask for it.
    EXPECT_EQ(m_Field->Keyboard(), keyboard);
    Step();
    EXPECT_EQ(m_Field->Keyboard(), nullptr);

    Click(m_Field);
    Click({900, 600});
    EXPECT_EQ(TouchKeyboard::Area(), Rect{});
    EXPECT_THAT(m_Events, ElementsAre("submit 152", "end 152", "end 152"));
}

TEST_F(InputFieldTest, ALongLineScrollsWithTheCaretAndIsSelectedByDragging) {
    Click(m_Field);
    Type("一二三四五六七八");
    EXPECT_EQ(m_Label->GetText(), "四五六七八");
    // The label starts at x 100 and its first glyph is number 3 of the text. The press at 121 is
    // next to the edge after one glyph, so at 4, and 161 is next to the one after three, so at 6:
    // two characters from 4.
    Drag({121, 160}, {40, 0});
    EXPECT_EQ(m_Field->Selection(), (TextRange{4, 2}));
    const auto highlight = m_Label->GetTransform()->Find("Caret")->GetComponent<CanvasRenderer>();
    EXPECT_NEAR(highlight->GetTransform()->TransformPoint({highlight->LocalBounds().Min(), 0}).x, 120, 1);
    EXPECT_NEAR(highlight->LocalBounds().Width, 40, 1);
    PressKey(KeyCode::Home);
    EXPECT_EQ(m_Label->GetText(), "一二三四五");
}

TEST_F(InputFieldTest, SeveralLinesScrollByLinesAndShowAgainWhenTheFieldGrows) {
    m_Field->SetLineType(LineType::MultiLineNewline);
    Click(m_Field);
    Type("a\nb");
    PressKey(KeyCode::Return);
    Type("c");
    EXPECT_EQ(m_Label->GetText(), "b\nc");
    PressKey(KeyCode::UpArrow);
    // The text is "a\nb\nc" with the caret at its end, 5. One line up, it keeps its column after
    // the "b", which is 3.
    EXPECT_EQ(m_Field->CaretPosition(), 3);
    m_Label->GetRectTransform()->SetSizeDelta({101, 200});
    Step();
    EXPECT_EQ(m_Label->GetText(), "a\nb\nc");
}

} // namespace
