#include "base/reflect/Class.h"
#include "platform/ui/controls/Button.h"
#include "support/main/Process.h"
#include "support/ui/UITest.h"
#include "ui/RegisterTypes.h"
#include "ui/components/ButtonScale.h"
#include "ui/components/CustomInput.h"
#include "ui/components/RectTransformScaler.h"
#include "ui/components/RollPlate.h"
#include "ui/components/StatefulGraphics.h"
#include "ui/components/UIAudio.h"
#include "ui/windows/CameraUtils.h"

namespace {

using namespace Engine;
using namespace KVN;
using namespace KVN::UI;

class LayoutComponents : public Testing::UITest {
protected:
    // Runs before each test body, so the component types are registered by the time Make is
    // called.
    LayoutComponents() { KVN::UI::RegisterTypes(); }
};

TEST_F(LayoutComponents, AButtonShrinksItsTargetAndAlwaysComesBack) {
    const auto button = Make<ButtonScale>();
    const auto target = button->controlTarget = MakeRect("Face", {0, 0, 10, 10}, button->GetTransform());
    // Samples the scale after every frame and returns the highest value, which shows an overshoot
    // that a look at the final scale would miss.
    const auto peakOver = [&](int frames) {
        float peak = 0;
        for (int frame = 0; frame < frames; ++frame) {
            Step();
            peak = std::max(peak, target->LocalScale().x);
        }
        return peak;
    };
    Press(button);
    StepFor(0.2);
    EXPECT_FLOAT_EQ(target->LocalScale().x, 0.85f);
    Release();
    EXPECT_GT(peakOver(20), 1.1f);

    // With a press tween of one second, the click is over long before the tween would end. Waiting
    // 1.5 seconds gives a leftover tween time to pull the scale away from 1.
    button->durationPress = 1;
    Click(button);
    StepFor(1.5);
    EXPECT_FLOAT_EQ(target->LocalScale().x, 1) << "the press's tween outlived the bounce";

    Press(button);
    // The pointer leaves the button before the release, so there is no bounce: the scale climbs
    // back to exactly 1 and never passes it within the 90 frames.
    MoveTo({900, 600});
    Release();
    EXPECT_FLOAT_EQ(peakOver(90), 1);
    EXPECT_THAT(Messages(LogType::Exception), testing::IsEmpty());
}

TEST_F(LayoutComponents, ASoundPassesItsPressOnOnlyWhenAsked) {
    int clicks = 0;
    const auto parent = Make<Button>();
    parent->Clicked.Add([&] { ++clicks; });
    const auto sound = Make<UIAudio>({0, 0, 50, 50}, parent->GetTransform());
    Press(sound);
    EXPECT_EQ(clicks, 0);
    Release();
    // Resets the count so that just the second press is measured. That press must reach the
    // parent's Clicked at once, as the check comes before any release.
    clicks = 0;
    sound->DisHandler = false;
    Press(sound);
    EXPECT_EQ(clicks, 1);
}

TEST_F(LayoutComponents, ALabelFollowsItsButtonEvenWhileDisabled) {
    const auto button = Make<ButtonScale>();
    const auto label = Make<StatefulText>({0, 0, 50, 20}, button->GetTransform());
    button->SetInteractable(false);
    EXPECT_EQ(label->GetColor(), label->disableColor());
    // The button changes while the label is disabled. The label must show the normal colour once
    // it is enabled again, not the one it had when it was switched off.
    label->SetEnabled(false);
    button->SetInteractable(true);
    label->SetEnabled(true);
    EXPECT_EQ(label->GetColor(), Color::White());

    const auto other = Make<ButtonScale>({300, 100, 200, 100});
    // After the move the label has to drop the old button and follow the new one. Both halves are
    // checked: the old button's change leaves it white, the new one's greys it.
    label->GetTransform()->SetParent(other->GetTransform());
    label->SetEnabled(false);
    button->SetInteractable(false);
    EXPECT_EQ(label->GetColor(), Color::White()) << "it still hears the button it left";
    label->SetEnabled(true);
    other->SetInteractable(false);
    EXPECT_EQ(label->GetColor(), label->disableColor());
}

TEST_F(LayoutComponents, AScalerFitsItsParentInEachMode) {
    using enum RectTransformScaler::MatchMode;
    const auto parent = MakeRect("Parent", {0, 0, 100, 100});
    const auto scaler = Make<RectTransformScaler>({0, 0, 200, 100}, parent);
    const auto sibling = Make<RectTransformScaler>({0, 0, 100, 100}, parent);
    const auto scale = [](auto of) { return of->GetTransform()->LocalScale(); };
    // The child is 200 by 100 in a parent of 100 by 100, so the ratios are 0.5 and 1. Matching
    // halfway gives 0.5^0.5 * 1^0.5 = 0.707, Expand takes the larger ratio, Shrink the smaller,
    // and the last mode keeps one for each axis.
    scaler->matchWidthOrHeight = 0.5f;
    for (const auto& [mode, x, y] : {std::tuple(MatchWidthOrHeight, 0.707, 0.707),
                                     {Expand, 1, 1},
                                     {Shrink, 0.5, 0.5},
                                     {FollowWidthAndHeight, 0.5, 1}}) {
        scaler->matchMode = mode;
        // Switching the component off and on makes it fit again under the mode just written.
        scaler->SetEnabled(false);
        scaler->SetEnabled(true);
        EXPECT_NEAR(scale(scaler).x, x, 0.001);
        EXPECT_NEAR(scale(scaler).y, y, 0.001);
    }
    Step();
    const auto other = MakeRect("Other", {0, 0, 100, 100});
    scaler->GetTransform()->SetParent(other, false);
    // The scaler is still in the mode that keeps both ratios, so 400/200 and 300/100 give 2 and 3.
    // The sibling stayed behind and must still hear the old parent: 50/100 gives 0.5.
    other->SetSizeDelta({400, 300});
    parent->SetSizeDelta({50, 50});
    EXPECT_EQ(scale(scaler), Vector3(2, 3, 1));
    EXPECT_EQ(scale(sibling), Vector3(0.5f));
    // A width of zero has no ratio. The scale falls back to 1 on both axes, although the height
    // alone would give 300/100 = 3.
    scaler->GetComponent<RectTransform>()->SetSizeDelta({0, 100});
    other->SetSizeDelta({500, 300});
    EXPECT_EQ(scale(scaler), Vector3(1));
}

TEST_F(LayoutComponents, AWheelTurnsOnFromTheSliceThatWasClicked) {
    const auto wheel = Make<RollPlate>({440, 160, 400, 400});
    wheel->rollPlate = MakeRect("Plate", {0, 0, 400, 400}, wheel->GetTransform())->GetSceneObject();
    // Six slices of 60 degrees meet five views, so the last slice has nothing to show.
    wheel->slices = 6;
    wheel->sizeScale = {0.5f, 0.5f};
    for (int i = 0; i < 5; ++i) {
        wheel->Buttons.push_back(Make<Button>({60.0f * static_cast<float>(i), 0, 50, 50})->GetSceneObject());
        wheel->views.push_back(MakeRect("View", {0, 0, 80, 80})->GetSceneObject());
        wheel->views.back()->SetActive(false);
    }
    // Index of the first active view; with none active it equals the number of views.
    const auto shown = [&] {
        return std::ranges::find_if(wheel->views, [](auto view) { return view->ActiveSelf(); }) - wheel->views.begin();
    };
    Step();
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(wheel->views[0]->GetComponent<RectTransform>()->SizeDelta(), Vector2(40));
    Click(wheel->Buttons[3]);
    // The wheel's centre is (640, 360), so the drag starts 150 units from it and moves sideways.
    // It goes one slice on from view 3 to view 4, which is three slices from the starting view 1:
    // 3 * 60 = 180 degrees. The sign is dropped because 180 and -180 are the same turn.
    Drag({640, 510}, {-180, 0});
    EXPECT_EQ(shown(), 4);
    EXPECT_NEAR(std::abs(wheel->rollPlate->GetTransform()->EulerAngles().z), 180, 0.1);
    Drag({640, 510}, {-180, 0});
    EXPECT_EQ(shown(), 4) << "the last slice has no view";
}

/// The game's map, which counts who holds its camera off.
struct CountingMap {
    // The counter belongs to a class two levels above MapCamera, so reading it from the current
    // camera depends on a lookup that follows the registered bases.
    struct Counted {
        int32_t m_EnableRefCnt = 1;
    };
    struct Camera : Counted {};
    struct MapCamera : Camera {};

    // Calls in order: the owner's number for a disable, its negative for an enable.
    static inline std::vector<int32_t> Holds;
    static inline std::shared_ptr<MapCamera> Current;

    static void Register() {
        const Reflect::ModuleScope module("GameBasicScript");
        Reflect::Class<Counted>("KVN.Map.Counted").Field("m_EnableRefCnt", &Counted::m_EnableRefCnt);
        Reflect::Class<Camera>("KVN.Map.Camera").Base<Counted>();
        Reflect::Class<MapCamera>("KVN.Map.MapCamera").Base<Camera>();
        Reflect::Class<CountingMap>("KVN.Map.MapMgr")
            .Method(
                "DisableCameraTracked", +[](int32_t owner) { Holds.push_back(owner); })
            .Method(
                "EnableCameraTracked", +[](int32_t owner) { Holds.push_back(-owner); })
            .Method("GetCurrentCamera", +[] { return Current; });
    }
};

TEST_F(LayoutComponents, EveryHoldOnTheMapCameraIsPassedToTheMap) {
    // Game code, once registered, stays for the process, and the windows of a later test would hold this map's camera.
    if (!Testing::InFreshProcess()) {
        return;
    }
    EXPECT_FALSE(CameraUtils::CameraWillBeDisabled()) << "no game code yet";
    CountingMap::Register();
    CameraUtils::DisableCameraTracked(7);
    CameraUtils::DisableCameraTracked(8);
    CameraUtils::EnableCameraTracked(7);
    EXPECT_THAT(CountingMap::Holds, testing::ElementsAre(7, 8, -7));

    EXPECT_FALSE(CameraUtils::CameraWillBeDisabled()) << "there is no current camera";
    // The count starts at 1, which reads as about to be disabled, while 2 does not.
    // GetCameraEnable is not among the methods registered above, so that question gets false.
    CountingMap::Current = std::make_shared<CountingMap::MapCamera>();
    EXPECT_TRUE(CameraUtils::CameraWillBeDisabled());
    CountingMap::Current->m_EnableRefCnt = 2;
    EXPECT_FALSE(CameraUtils::CameraWillBeDisabled());
    EXPECT_FALSE(CameraUtils::GetCameraEnable()) << "the map cannot tell";
}

TEST_F(LayoutComponents, AWheelOfOneViewShowsItAndOneWithoutViewsOrSlicesStaysStill) {
    // Builds a wheel 300 units wide at the given x. The callers space them 320 apart, so a drag on
    // one cannot land on its neighbour.
    const auto makeWheel = [&](float x, int slices, int views) {
        const auto wheel = Make<RollPlate>({x, 160, 300, 300});
        wheel->rollPlate = MakeRect("Plate", {0, 0, 300, 300}, wheel->GetTransform())->GetSceneObject();
        wheel->slices = slices;
        for (int i = 0; i < views; ++i) {
            wheel->Buttons.push_back(Make<Button>({x, 0, 50, 50})->GetSceneObject());
            wheel->views.push_back(MakeRect("View", {0, 0, 80, 80})->GetSceneObject());
            wheel->views.back()->SetActive(false);
        }
        return wheel;
    };
    // The wheels cover one view with six slices, two views with zero slices, where there is no
    // angle per slice to work out, and six slices without a view.
    const auto single = makeWheel(0, 6, 1), sliceless = makeWheel(320, 0, 2), viewless = makeWheel(640, 6, 0);
    Step();
    EXPECT_TRUE(single->views[0]->ActiveSelf());
    EXPECT_FALSE(sliceless->views[0]->ActiveSelf() || sliceless->views[1]->ActiveSelf());
    for (const auto& wheel : {sliceless, viewless}) {
        Drag(Vector2(Testing::ScreenPoint(wheel)) + Vector2(0, 100), {-100, 0});
        EXPECT_EQ(wheel->rollPlate->GetTransform()->EulerAngles().z, 0);
    }
    EXPECT_THAT(Messages(LogType::Exception), testing::IsEmpty());
}

TEST_F(LayoutComponents, AFakeClickLandsWhereThePointerIs) {
    int clicks = 0;
    Make<Button>({0, 0, 200, 200})->Clicked.Add([&] { ++clicks; });
    Input::FeedMouseMove({50, 50});
    Step();
    // Without an AttachCustomInput in the scene the call does nothing. Once one is spawned and
    // stepped, the click lands at (50, 50), inside the button, and is delivered before the call
    // returns.
    CustomInputUtility::SimulateOnceClick();
    EXPECT_EQ(clicks, 0);
    Spawn<AttachCustomInput>();
    Step(3);
    CustomInputUtility::SimulateOnceClick();
    EXPECT_EQ(clicks, 1);
}

} // namespace
