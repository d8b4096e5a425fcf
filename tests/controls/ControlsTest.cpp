/*
 * Drives toggles, a slider, a dropdown and tweens through simulated input and hand-fed time, then
 * compares values, positions and callback logs. Each control test builds its scene in code or from
 * a JSON layout, clicks, drags or presses keys, and reads the state back. The tween tests use Step
 * with a frame count and a length in seconds, so every expected number follows from the time
 * passed in. Later checks in a test build on the state that earlier ones left.
 */
#include "base/ScopeExit.h"
#include "platform/ui/controls/Dropdown.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/controls/Toggle.h"
#include "platform/ui/controls/ToggleGroup.h"
#include "platform/ui/text/Text.h"
#include "platform/ui/tween/Tween.h"
#include "support/ui/UITest.h"

namespace {

using namespace Engine;
using testing::ElementsAre;
using testing::IsEmpty;
using Controls = Testing::UITest;
using Tweens = Testing::UITest;

TEST_F(Controls, AToggleGroupKeepsOneOnAndTellsTheOldOneFirst) {
    const auto group = Spawn<ToggleGroup>();
    std::vector<std::string> changes;
    std::vector<Ref<Toggle>> toggles;
    for (const std::string name : {"a", "b"}) {
        const auto toggle = toggles.emplace_back(Make<Toggle>({name == "a" ? 0.0f : 200.0f, 0, 100, 100}));
        toggle->SetGroup(group);
        // The name is captured by copy because the loop variable is gone by the time a click calls
        // this; the log is shared by reference.
        toggle->ValueChanged.Add([&, name](bool on) { changes.push_back(name + (on ? "+" : "-")); });
    }
    Click(toggles[1]);
    Click(toggles[1]);
    // Nobody clicks "a": the group itself switches one on, so "a+" comes first. The first click on
    // "b" reports "a-" before "b+", and the second adds nothing because the group refuses to go
    // without an active toggle.
    EXPECT_THAT(changes, ElementsAre("a+", "a-", "b+"));

    group->SetAllowSwitchOff(true);
    Click(toggles[1]);
    EXPECT_EQ(group->ActiveToggle(), nullptr);
    toggles[0]->SetEnabled(false);
    EXPECT_FALSE(group->Contains(toggles[0]));
}

TEST_F(Controls, ASliderJumpsToAPressButNotWhenItsHandleIsTaken) {
    const auto slider = Make<Slider>({100, 100, 200, 20});
    const auto handle = Make<Image>({0, 0, 20, 0}, slider->GetTransform())->GetRectTransform();
    handle->SetAnchoredPosition({0, 0});
    slider->SetHandleRect(handle);
    slider->SetMaxValue(100);
    slider->SetWholeNumbers(true);
    // The slider spans x 100 to 300, so 150.5 gives 50.5 / 200 * 100 = 25.25, rounded to 25. The
    // handle then sits at the rounded value, 100 + 0.25 * 200 = 150.
    Click({150.5f, 110});
    EXPECT_EQ(slider->Value(), 25);
    EXPECT_NEAR(Testing::ScreenPoint(handle).x, 150, 0.01);

    // The handle covers 140 to 160, so this press takes hold of it 8 right of its centre. The
    // value must not jump to 29, which the bare position would give.
    Press({158, 110});
    EXPECT_EQ(slider->Value(), 25);
    // The grip of 8 is kept: 162 - 8 = 154, which is 27 percent of the track. A move of 4 is
    // enough here; the slider does not wait for a drag threshold.
    MoveTo({162, 110});
    EXPECT_EQ(slider->Value(), 27);
    MoveTo({900, 500});
    Release();
    EXPECT_EQ(slider->Value(), 100);

    slider->SetDirection(TrackDirection::RightToLeft);
    // Directions are those of the screen: with the maximum at the left end, the right arrow lowers
    // the value by one whole step. The handle goes to 300 - 0.99 * 200 = 102.
    PressKey(KeyCode::RightArrow);
    EXPECT_EQ(slider->Value(), 99);
    EXPECT_NEAR(Testing::ScreenPoint(handle).x, 102, 0.01);
}

TEST_F(Controls, ADropdownFromALayoutOpensPicksAndCloses) {
    const auto dropdown = Load(R"({"components": [
        {"$type": "RectTransform", "SizeDelta": [200, 40]}, {"$type": "Image"},
        {"$type": "Dropdown", "Template": "./List", "CaptionText": "./Caption", "Colors": {"Pressed": [1, 0, 0, 1]},
         "Options": [{"Label": "Wood"}, {"Label": "Stone"}, {"Label": "Gold"}]}],
      "children": [
        {"name": "Caption", "components": [{"$type": "RectTransform", "SizeDelta": [200, 40]}, {"$type": "Text"}]},
        {"name": "List", "active": false, "components": [{"$type": "RectTransform", "AnchorMin": [0, 0],
            "AnchorMax": [1, 0], "Pivot": [0.5, 1], "SizeDelta": [0, 300]}],
         "children": [{"components": [{"$type": "RectTransform", "SizeDelta": [200, 30]}, {"$type": "Text"},
                                      {"$type": "Toggle"}]}]}]})")
                              ->GetComponent<Dropdown>();
    std::vector<int> picks;
    dropdown->ValueChanged.Add([&](int index) { picks.push_back(index); });
    EXPECT_EQ(dropdown->CaptionText()->GetText(), "Wood");

    Click(dropdown);
    const auto list = dropdown->List();
    // The template is 300 high, but three options of 30 need just 90, so the opened list shrinks
    // to them.
    EXPECT_EQ(list->GetRect().Height, 90);
    // The dropdown's centre is at y 360 and its lower edge 20 below that, where the list begins.
    // 75 further down is inside the third row, 60 to 90, so index 2 is picked.
    Click({640, 360 - 20 - 75});
    EXPECT_THAT(picks, ElementsAre(2));
    EXPECT_EQ(dropdown->CaptionText()->GetText(), "Gold");
    // The reference turns false once the list is destroyed, so picking removes the list and does
    // not just hide it.
    EXPECT_FALSE(list);
    EXPECT_EQ(m_EventSystem->Selected(), dropdown->GetSceneObject());

    // At the bottom of the screen it opens upward; a click elsewhere, or Escape, closes it.
    dropdown->GetRectTransform()->SetAnchoredPosition({0, -330});
    Click(dropdown);
    // The dropdown now spans y 10 to 50. Hanging below it, a list of 90 would end at -80, so its
    // lower edge goes on the dropdown's upper one.
    EXPECT_NEAR(dropdown->List()->WorldCorners()[0].y, 50, 0.01);
    Click({10, 700});
    EXPECT_FALSE(dropdown->List());
    Click(dropdown);
    PressKey(KeyCode::Escape);
    EXPECT_FALSE(dropdown->List());
    EXPECT_THAT(picks, ElementsAre(2));
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(Tweens, ASequenceCarriesSpareTimeOverAndEndsExactly) {
    const auto node = SceneObject::Create()->GetTransform();
    bool done = false;
    Tween::Sequence({Tween::Scale(*node, Vector3(2), 1), Tween::Scale(*node, Vector3(0.1f), 1)}).OnComplete([&] {
        done = true;
    });
    Step(1, 0.5);
    EXPECT_FLOAT_EQ(node->LocalScale().x, 1.5f);
    // Half a second finishes the first tween at 2 and the other half goes to the second, halfway
    // from 2 to 0.1: 1.05. Without the carry-over the scale would still be 2.
    Step(1, 1);
    EXPECT_FLOAT_EQ(node->LocalScale().x, 1.05f);
    EXPECT_FALSE(done);
    Step(1, 1);
    // Compared exactly: with time to spare, the last tween must set its end value itself and not
    // something computed close to it.
    EXPECT_EQ(node->LocalScale().x, 0.1f);
    EXPECT_TRUE(done);
}

TEST_F(Tweens, EndByIdByTargetAndWithTheirTarget) {
    const auto node = SceneObject::Create()->GetTransform();
    const auto doomed = SceneObject::Create();
    int steps = 0;
    const Tween last =
        Tween::Sequence({Tween::Scale(*node, Vector3(2), 1), Tween::Value(0, 1, 1, [&](float) { ++steps; })});
    const Tween orphan = Tween::Value(0, 1, 1, [&](float) { ++steps; }).SetTarget(doomed);
    Tween suicidal;
    // Declared before it is assigned, so that the callback can look up its own id. With a length
    // of zero, update and completion fall due together, and cancelling in the update must still
    // hold back the completion.
    suicidal = Tween::Value(0, 1, 0, [&](float) { Tween::Cancel(suicidal.Id()); }).OnComplete([&] { ++steps; });
    DestroyImmediate(doomed);
    Step(1, 0.25);
    // The scale tween stops at a quarter of the way, 1.25. The value tween queued behind it has no
    // target of its own, yet it must not start once the sequence is cut.
    Tween::CancelAll(node->GetSceneObject());
    Step(3, 1);
    EXPECT_FLOAT_EQ(node->LocalScale().x, 1.25f);
    EXPECT_EQ(steps, 0);
    EXPECT_FALSE(last.IsRunning() || orphan.IsRunning() || suicidal.IsRunning());
}

TEST_F(Tweens, OnlyUnscaledOnesRunWhileTheGameIsPaused) {
    Time::SetTimeScale(0);
    float scaled = 0, eased = 0, filled = 0;
    const auto host = Make<Image>();
    FloatTweenRunner runner;
    // Paused, it would still be running in a later test, into this one's stack.
    const Tween paused = Tween::Value(0, 1, 1, [&](float value) { scaled = value; });
    const Base::ScopeExit cancel([&] { paused.Cancel(); });
    Tween::Value(0, 8, 1, [&](float value) { eased = value; }).SetEase(Ease::OutQuad).SetUnscaledTime();
    runner.Start(*host, 0, 4, 1, [&](float value) { filled = value; });
    Step(1, 0.5);
    // At half time OutQuad has covered 1 - 0.5 * 0.5 = 0.75 of the way, so 8 gives 6, and the
    // runner is at 2 of 4. The runner uses unscaled time without being told to.
    EXPECT_EQ(Vector3(scaled, eased, filled), Vector3(0, 6, 2));

    host->GetSceneObject()->SetActive(false);
    // On an inactive host the runner sets the end value at once. The 9 must also survive the next
    // step, which shows that the earlier run towards 4 was replaced.
    runner.Start(*host, 2, 9, 1, [&](float value) { filled = value; });
    EXPECT_EQ(filled, 9);
    Step(1, 1);
    EXPECT_EQ(filled, 9);
}

} // namespace
