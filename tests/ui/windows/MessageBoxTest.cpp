/*
 * Exercises the message box from the request to the action that runs. A test pushes a request,
 * waits for the box to load, reads its parts by path and clicks them; the actions write their
 * labels into a shared list, which shows what ran and in which order. Requests that the player has
 * silenced open no box and run their action directly, so both the list and the absence of a box
 * are checked. One test continues in a second process to prove that a reminder is stored on disk.
 */
#include "platform/engine/Preferences.h"
#include "platform/ui/text/Text.h"
#include "support/main/Process.h"
#include "support/ui/UITest.h"
#include "support/windows/Layouts.h"
#include "ui/helpers/UIHelper.h"
#include "ui/messages/LDayRemainCheck.h"
#include "ui/messages/UIMsgBox.h"
#include "ui/windows/WndMgr.h"

#include <cstdlib>

namespace {

using namespace KVN::UI;
using enum MsgBoxType;
using Colors = ButtonColorGroup;
using Logic::LDayRemainCheck;
using testing::ElementsAre;
using testing::IsEmpty;

// A window whose load does nothing, used to lie over a message box.
class Cover : public UIBase {
    std::string assetPath() const override { return {}; }
    void OnLoad() override {}
};

class MessageBox : public Testing::EngineTest, public Testing::Gestures {
protected:
    MessageBox() { Testing::InitWindows(); }

    // The label travels as the button's parameter and is recorded from there, so an entry also
    // proves that the box handed the parameter to the action. The action refers to the fixture and
    // must not outlive it.
    MsgBoxBtnParam Noting(const std::string& label) {
        return {.str = label,
                .func = [this](const Base::Value& param) { m_Ran.push_back(param.AsText()); },
                .param = label};
    }
    // Returns false at once if there is no box, which is how a silenced request shows itself;
    // otherwise it steps until the layout has loaded or the limit is reached.
    static bool Appears() {
        const auto box = WndMgr::Get<UIMsgBox>();
        return box && StepUntil([&] { return box->IsLoaded(); }, 10);
    }
    // Needs an open box, as the window is used without a null check.
    static Engine::Ref<Engine::SceneObject> Part(std::string_view path) {
        return UIHelper::GetChild(WndMgr::Get<UIMsgBox>()->gameObject(), path);
    }
    static std::string TextOf(std::string_view path) { return Part(path)->GetComponent<Engine::Text>()->GetText(); }
    // Lists the active buttons in sibling order, not in the order of the request, and adds an "x"
    // if the close button is active.
    static std::string ShownButtons() {
        std::string names;
        for (const auto& button : Part("ButtonGroup")->GetTransform()->Children()) {
            names += button->GetSceneObject()->ActiveSelf() ? button->Name() + " " : "";
        }
        return names + (Part("BtnClose")->ActiveSelf() ? "x" : "");
    }

    std::vector<std::string> m_Ran;
};

TEST_F(MessageBox, ChoosesItsButtons) {
    const std::tuple<MsgBoxType, Colors, const char*> cases[] = {
        {NoneButtonWithoutClose, Colors::Default, "x"},
        {OneButton, Colors::Default, "BtnBlueM1 x"},
        {OneButtonWithoutClose, Colors::GoldM2, "BtnGoldM2 "},
        {TwoButton, Colors::Default, "BtnGoldM1 BtnBlueM1 x"},
        {TwoButton, Colors::Green, "BtnBlueM1 BtnRedM1 x"},
        {TwoButtonWithoutClose, Colors::RedGreenM2, "BtnRedM1 BtnGreenM2 "},
    };
    for (const auto& [type, colors, expected] : cases) {
        UIMsgBox::Push(type, "Title", "Text", Noting("1"), Noting("2"), colors);
        ASSERT_TRUE(Appears());
        EXPECT_EQ(ShownButtons(), expected);
        EXPECT_FALSE(Part("Toggle")->ActiveSelf());
        // Closes the box so that the next case starts from a new one.
        UIMsgBox::Pop();
    }
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(MessageBox, OtherDataOpensAnEmptyBox) {
    // The data is a plain UIData and not the box's own type. The box still opens and counts as
    // shown, but reports null data.
    WndMgr::Show<UIMsgBox>(std::make_shared<UIData>());
    ASSERT_TRUE(Appears());
    EXPECT_EQ(WndMgr::Get<UIMsgBox>()->Data(), nullptr);
    EXPECT_TRUE(WndMgr::Get<UIMsgBox>()->IsLogicShown());
    UIMsgBox::Pop();
    EXPECT_TRUE(WndMgr::IsUIStackEmpty());
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(MessageBox, AnActionMayPushTheNextBox) {
    MsgBoxBtnParam locked = Noting("locked");
    locked.enable = false;
    // The second box is pushed from inside the first one's click, so closing the first must not
    // take the second with it. Its button is disabled: the click neither runs the action nor
    // closes the box, which is why the close button can still be used afterwards.
    UIMsgBox::Push(OneButton, "First", "",
                   MsgBoxBtnParam{.func = [&](auto&) { UIMsgBox::Push(OneButton, "Second", "", locked); }});
    ASSERT_TRUE(Appears());
    Click(Part("BtnBlueM1"));
    ASSERT_TRUE(Appears());
    EXPECT_EQ(TextOf("TxtTitle"), "Second");
    Click(Part("BtnBlueM1"));
    Click(Part("BtnClose"));
    EXPECT_THAT(m_Ran, IsEmpty());
    EXPECT_TRUE(WndMgr::IsUIStackEmpty());
}

TEST_F(MessageBox, ACoveredBoxIsRebuiltForTheNewRequest) {
    UIMsgBox::Push(
        TwoButton, "Old", "", Noting("old 1"), Noting("old 2"), Colors::BlueGreenM3, "key", 0, true, {},
        [](float) { return "0:59"; }, EPopPanelType::PopUp, 40);
    ASSERT_TRUE(Appears());
    EXPECT_EQ(TextOf("time"), "0:59");
    WndMgr::Show<Cover>();
    // The box is already loaded, so the new content is expected without waiting. What the old
    // request set must be gone: its buttons, countdown, font size of 40 and both actions. The
    // click also shows that the box is above the cover again.
    UIMsgBox::Push(OneButton, "New", "", Noting("new"));
    EXPECT_EQ(TextOf("TxtTitle"), "New");
    EXPECT_EQ(ShownButtons(), "BtnBlueM1 x");
    EXPECT_FALSE(Part("Countdown")->ActiveSelf());
    EXPECT_EQ(Part("TxtInfo")->GetComponent<Engine::Text>()->FontSize(), 22);
    Click(Part("BtnBlueM1"));
    EXPECT_THAT(m_Ran, ElementsAre("new"));
}

TEST_F(MessageBox, ConfirmsLargeGemSpendsUntilSilenced) {
    const auto spend = [&](int64_t gems) {
        UIMsgBox::Push(TwoButton, "", "", Noting("no"), Noting("yes"), Colors::Default, "gold", gems, false, "Build");
        return Appears();
    };
    // A spend of 99 is below the limit, so "yes" runs without a question; 100 asks. After the box
    // is ticked, 500 passes silently too, which makes three entries. DeInit forgets the choice,
    // and the same 500 asks again.
    EXPECT_FALSE(spend(99));
    ASSERT_TRUE(spend(100));
    EXPECT_EQ(TextOf("TxtInfo"), "Spend 100 gems?");
    Click(Part("CheckBox"));
    Click(Part("BtnBlueM1"));
    EXPECT_FALSE(spend(500));
    EXPECT_THAT(m_Ran, ElementsAre("yes", "yes", "yes"));
    UIMsgBox::DeInit();
    EXPECT_TRUE(spend(500));
}

TEST_F(MessageBox, ADailyReminderStaysSilentAcrossARestartUntilLocalMidnight) {
    // The clock starts at 20:00 in this zone.
    setenv("TZ", "EAST-8", 1);
    tzset();
    const auto ask = [&] {
        UIMsgBox::Push(OneButton, "", "", Noting("go"), {}, Colors::Default, "march");
        return Appears();
    };
    if (Testing::ProcessRole() == "restarted") {
        // From 20:00 this reaches 23:59:30, still the same day, so the action runs without a box.
        // Another 60 seconds lead to 00:00:30, and the question returns.
        AdvanceClock(4 * 3600 - 30);
        EXPECT_FALSE(ask());
        EXPECT_THAT(m_Ran, ElementsAre("go"));
        AdvanceClock(60);
        EXPECT_TRUE(ask());
        return;
    }
    ASSERT_TRUE(ask());
    EXPECT_EQ(TextOf("Toggle"), "Don't ask again today");
    Click(Part("CheckBox"));
    Click(Part("BtnBlueM1"));
    // Writes the preferences out before the second process starts, since that process can only
    // learn of the choice from storage.
    Engine::Preferences::Save();
    EXPECT_EQ(Testing::RunInNewProcess("restarted"), 0);
}

TEST_F(MessageBox, RemindersHaveTheirKeysAndSurviveDamage) {
    // A word, an empty text and the largest 64-bit integer, to which nothing can be added without
    // overflow, must each lead to the reminder being shown.
    for (const char* damaged : {"soon", "", "9223372036854775807"}) {
        Engine::Preferences::SetString("0^march", damaged);
        EXPECT_TRUE(LDayRemainCheck::CheckShowByRemainKey("march")) << damaged;
    }
    const auto request = std::make_shared<UIMsgBoxData>();
    request->typ = OneButton;
    request->btn1data = Noting("go");
    request->remainKey = "march";
    // The once-only reminder has a key of its own, so the damaged daily entry for the same name
    // does not matter here.
    Engine::Preferences::SetInt("0_0_march", 1);
    UIMsgBox::PushMsgWithOnceReminder(request);
    EXPECT_FALSE(Appears());
    EXPECT_THAT(m_Ran, ElementsAre("go"));
}

} // namespace
