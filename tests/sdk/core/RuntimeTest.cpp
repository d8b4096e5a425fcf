/*
 * Checks the event hub, the main-thread pump, threads, routines, timers and server time against a
 * simulated clock. AdvanceClock moves time without running frames, while Step and StepFor run the
 * frames in which the pump and the routines do their work. Callbacks append letters to Trace, so
 * one string shows which ran, how often and in what order. The hub is a singleton that outlives
 * each test, so the fixture clears its events at the start and drops its own listeners at the end.
 */
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/studio/SdkCore.h"
#include "platform/engine/Application.h"
#include "sdk/core/NyxGameTime.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/names/NyxSwitch.h"
#include "sdk/core/runtime/NYXCoroutineMgr.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/manager/Lifecycle.h"
#include "sdk/manager/V3SDKManager.h"
#include "support/sdk/SdkTest.h"

#include <future>

namespace NYX {
namespace {

using namespace testing;
using Event = V3SDKManager::V3EventType;

class SdkRuntime : public Testing::SdkTest {
protected:
    SdkRuntime() {
        LogUtil::SetInternalLogEnable(true);
        // Nor did it begin with this test: the events that earlier tests' chat and mail named or listened to are not
        // this test's.
        for (const std::string& name : Hub.GetEventNames()) {
            Hub.UnregisterEvent(name);
        }
        // Removed separately from the names above, because a test below expects firing this event
        // to be reported as not existing.
        Hub.UnregisterEvent(Event::OnCharacterLogin);
    }
    // The hub outlives the test: nothing it raises later may reach this fixture.
    ~SdkRuntime() override { Hub.UnregisterEvent(this); }

    /// A callback of any signature that appends to Trace.
    auto Mark(char mark) {
        return [this, mark](const auto&...) { Trace += mark; };
    }

    V3SDKManager& Hub = V3SDKManager::Instance();
    std::string Trace;
};

// Never finishes by itself: it counts once each time it is resumed, until its owner or the manager
// ends it. The counter must outlive it.
Base::Routine CountFrames(int* count) {
    for (;;) {
        ++*count;
        co_yield nullptr;
    }
}

TEST_F(SdkRuntime, TheModulesVersionCountsOnlyWithItsSwitchOn) {
    struct Module : ISDKManager {
        std::string HotUpdateVersion() override { return "v9.0.0"; }
    };
    Hub.ISDKManager = std::make_shared<Module>();
    EXPECT_EQ(Hub.GetSDKVersion(), "v6.7.16");
    const Base::ValueMap switches{{NyxSwitch::Key_HotUpdate, true}};
    NyxSwitch::UpdateSwitchFromServer(&switches);
    EXPECT_EQ(Hub.GetSDKVersion(), "v9.0.0");
    EXPECT_EQ(Hub.GetOriginSDKVersion(), "v6.7.16");
}

TEST_F(SdkRuntime, RaisesEventsOverACopyOfTheListeners) {
    // Only the addresses matter: they identify two listeners, whatever the values.
    const int first = 0;
    const int second = 0;
    const auto check = [&](const auto& event) {
        Trace.clear();
        Hub.RegisterEvent(event, Mark('x'), &first);
        Hub.RegisterEvent(event, Mark('b'), &second);
        const auto leave = [&](const Base::ValueList& args) {
            Hub.UnregisterEvent(event, &first);
            Hub.UnregisterEvent(event, &second);
            Trace += args.at(0).AsText();
        };
        // The same listener registering again replaces its handler, so x is never heard. This one
        // removes both listeners while the event is being raised and adds a; b still follows
        // because the round runs over a copy. The second firing finds nobody, which gives ab.
        Hub.RegisterEvent(event, leave, &first);
        Hub.FireEvent(event, {"a"});
        Hub.FireEvent(event);
        EXPECT_EQ(Trace, "ab");
    };
    check(Event::RefreshMail);
    check(std::string("Named"));
    EXPECT_FALSE(Logged("not exist"));

    Hub.RegisterEvent(Event::RefreshMail, Mark('x'), &first);
    Hub.RegisterEvent("Named", Mark('n'), &first);
    // Dropping a listener by its address reaches the enum events but not the named ones: x stays
    // silent and n is added to the ab left from the last check.
    Hub.UnregisterEvent(&first);
    Hub.FireEvent(Event::RefreshMail);
    Hub.FireEvent("Named");
    EXPECT_EQ(Trace, "abn");

    Hub.UnregisterEvent("Named");
    EXPECT_THAT(Hub.GetEventNames(), IsEmpty());
    Hub.FireEvent(Event::OnCharacterLogin);
    EXPECT_TRUE(Logged("FireEvent(OnCharacterLogin)not exist!"));
}

TEST_F(SdkRuntime, AddsANotificationHandlerOnce) {
    const V3SDKManager::NotificationHandler a = Mark('a');
    const V3SDKManager::NotificationHandler b = Mark('b');
    // The list copies a twice, yet the copies count as one handler: the first push gives ab, and b
    // alone follows once a is removed.
    for (const auto& handler : {a, b, a}) {
        Hub.RegistNotificationListener(handler);
    }
    Hub.PushNotification({}, {});
    Hub.RemoveNotification(a);
    Hub.PushNotification({}, {});
    EXPECT_EQ(Trace, "abb");
}

TEST_F(SdkRuntime, PumpOutlivesAFailingActionAndKeepsTheOrder) {
    StartPump();
    StartPump();
    EXPECT_TRUE(Logged("already has register update"));
    NyxThreadMgr::RunInMainThread([&] { NyxThreadMgr::RunInMainThread(Mark('c')); });
    NyxThreadMgr::RunInMainThread([] { throw Base::Exception("boom"); });
    std::jthread([&] { NyxThreadMgr::RunInMainThread(Mark('b'), true); }).join();
    NyxThreadMgr::RunInMainThread(Mark('a'), true);

    // The action that throws ends this pass, so b waits for the next one. Passes are about a tenth
    // of a second apart: 0.05 brings nothing, 0.11 in total does. There c, queued from inside an
    // action, comes after b, which was queued earlier.
    Step(1, 0.11);
    EXPECT_EQ(Trace, "a");
    EXPECT_TRUE(Logged("SDKManager FixedUpdate cause exception, e = boom"));
    Step(1, 0.05);
    EXPECT_EQ(Trace, "a");
    Step(1, 0.06);
    EXPECT_EQ(Trace, "abc");
}

TEST_F(SdkRuntime, ClosingAThreadAsksItToStop) {
    const auto stopped = std::make_shared<std::promise<void>>();
    std::future<void> done = stopped->get_future();
    const int id = NyxThreadMgr::OpenThread([stopped] {
        // Closing only asks: a thread that never looked at its token would run on.
        while (!NyxThreadMgr::StopToken().stop_requested()) {
            std::this_thread::yield();
        }
        stopped->set_value();
    });
    NyxThreadMgr::CloseThread(id);
    EXPECT_EQ(done.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    EXPECT_EQ(NyxThreadMgr::OpenThread(nullptr), 0);
}

TEST_F(SdkRuntime, RoutinesNeedTheHostAndEndWithTheirOwner) {
    int count = 0;
    EXPECT_FALSE(NYXCoroutineMgr::StartCoroutine(CountFrames(&count), "count"));
    EXPECT_FALSE(NYXCoroutineMgr::HasCoroutine("count"));
    EXPECT_TRUE(Logged("协程管理器没有初始化"));

    StartPump();
    const auto owner = Engine::SceneObject::Create();
    NYXCoroutineMgr::StartCoroutine(CountFrames(&count), "count", owner);
    NYXCoroutineMgr::DelayCall(0.5f, Mark('d'));
    NYXCoroutineMgr::CallEndOfFrame(Mark('e'));
    // Two frames let the routine count more than once before its owner goes. The delayed call has
    // no owner, so it still comes after its half second, behind the end-of-frame call: ed.
    Step(2);
    Engine::DestroyImmediate(owner);
    const int counted = count;
    StepFor(0.6);
    EXPECT_GT(counted, 1);
    EXPECT_EQ(count, counted);
    EXPECT_FALSE(NYXCoroutineMgr::HasCoroutine("count"));
    EXPECT_EQ(Trace, "ed");
}

TEST_F(SdkRuntime, TimersCountWholeSecondsWithoutFrames) {
    TimerManager& timers = TimerManager::Instance();
    EXPECT_FALSE(timers.RegisterTimer(" ", 1, Mark('x')));
    EXPECT_FALSE(timers.RegisterTimer("zero", 0, Mark('x')));
    timers.RegisterTimer("once", 1, Mark('x'), 1, false);
    // Takes the place of the timer of the same name, whose x is never heard.
    timers.RegisterTimer("once", 1.5f, Mark('o'), 1, false);
    timers.RegisterTimer("five", 5, Mark('f'), TimerManager::Endless, false);
    timers.RegisterTimer("failing", 1, [] { throw Base::Exception("boom"); }, 0, false);

    AdvanceClock(2);
    EXPECT_EQ(Trace, "o");
    EXPECT_TRUE(timers.HasTimer("once"));
    EXPECT_TRUE(Logged("TimerManager Error in timer callback: "));
    timers.PauseTimer("five");
    AdvanceClock(10);
    EXPECT_EQ(timers.GetRemainingTime("once"), -1);
    // Five seconds less the two before the pause; the ten since do not count. After resuming,
    // eight seconds hold the firings at 3 and 8, so Trace is o and two f.
    EXPECT_EQ(timers.GetRemainingTime("five"), 3);
    timers.ResumeTimer("five");
    AdvanceClock(8);
    EXPECT_EQ(Trace, "off");

    Engine::Application::Shutdown();
    timers.RegisterTimer("late", 1, Mark('x'), 1, false);
    // Coming to the foreground must not start the timers again after a shutdown.
    Hub.FireEvent(Event::OnApplicationEnterForeground);
    AdvanceClock(10);
    EXPECT_EQ(Trace, "off");
}

TEST_F(SdkRuntime, MainThreadTimersDueTogetherAllRunThereThoughOneThrows) {
    StartPump();
    TimerManager& timers = TimerManager::Instance();
    const auto mark = [this](char c) { return [this, c] { Trace += NyxThreadMgr::IsMainThread() ? c : 'x'; }; };
    timers.RegisterTimer("a", 1, mark('a'), 2);
    timers.RegisterTimer("failing", 1, [] { throw Base::Exception("boom"); }, 2);
    timers.RegisterTimer("b", 1, mark('b'), 2);
    // All three timers fall due before a frame runs, so they wait for the main thread together.
    // Each runs twice, and the throwing one between a and b stops neither: abab.
    AdvanceClock(1);
    StepFor(1);
    AdvanceClock(1);
    StepFor(1);
    EXPECT_EQ(Trace, "abab");
    EXPECT_TRUE(Logged("TimerManager Error in timer callback: "));
}

TEST_F(SdkRuntime, TimersStandStillInTheBackground) {
    StartPump();
    ForegroundChangeTool::BootstrapInit();
    TimerManager::Instance().RegisterTimer("t", 3, [&] {
        Trace += NyxThreadMgr::IsMainThread() ? 'm' : 'x';
        // A timer may remove itself from its own callback. With 2 seconds left on resuming, one
        // that ran on would be due at 2, 5 and 8 seconds, within the 8.5 stepped below, yet Trace
        // holds one m.
        TimerManager::Instance().UnregisterTimer("t");
    });
    AdvanceClock(1);
    Simulated::SetForeground(false);
    Simulated::DeviceThreads::WaitUntilIdle();
    AdvanceClock(100);
    EXPECT_EQ(TimerManager::Instance().GetRemainingTime("t"), 2);

    Simulated::SetForeground(true);
    Settle();
    StepFor(1.5);
    EXPECT_EQ(Trace, "");
    StepFor(7);
    EXPECT_EQ(Trace, "m");
}

TEST_F(SdkRuntime, ServerTimeIgnoresTheDevicesDateAndBadReports) {
    const auto onUpdate = [&](const Base::ValueList& args) { Trace += Base::ToText(args.at(0)); };
    Hub.RegisterEvent(Event::NyxGameTimeUpdated, onUpdate, this);
    NyxGameTime::UpdateTime(" 5000 ");
    for (const char* bad : {"", "0", "-4", "soon", "99999999999999999999"}) {
        NyxGameTime::UpdateTime(bad);
    }
    AdvanceClock(2.5);
    SetUtcNow(std::chrono::system_clock::time_point(std::chrono::seconds(77)));
    // 5000 plus the 2.5 seconds passed, in whole seconds; setting the device's date to 77 does not
    // touch it, whereas AntiTime follows that date until it is given a time.
    EXPECT_EQ(NyxGameTime::Time(), 5002);
    EXPECT_EQ(NyxGameTime::AntiTime(), 77);
    EXPECT_TRUE(Logged("Fail update game time while sec text invalid. -4"));
    EXPECT_TRUE(Logged("Exception update game time.e="));

    NyxGameTime::UpdateAntiTime(INT64_MAX);
    AdvanceClock(5);
    // Adding the five seconds would overflow, so the time stays at the largest value.
    EXPECT_EQ(NyxGameTime::AntiTime(), INT64_MAX);
    EXPECT_EQ(Trace, "5000");
}

} // namespace
} // namespace NYX
