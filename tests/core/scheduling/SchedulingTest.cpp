/*
 * Drives the update registry, the timers and the routines frame by frame and compares the letters
 * their callbacks leave in one shared trace. The fixture hooks the registry to the update and late
 * phases and adds the routine manager to a scene object, while a test that uses timers must call
 * Init on the timer manager first. A frame lasts a quarter second and ends with a bar in the
 * trace, so a string such as "a||" gives both order and time. Because the schedulers outlive a
 * test, the destructor removes what the tests registered.
 */
#include "core/routines/CoroutineMgr.h"
#include "core/timers/TimerManager.h"
#include "core/update/FrameUpdateRegistry.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "support/engine/EngineTest.h"

namespace KVN {
namespace {

using Engine::LogType;
using Registry = FrameUpdateRegistry;
using testing::ElementsAre;
using testing::HasSubstr;

// A quarter is exact in binary, so sums of frames reach 0.5 or 1 without rounding.
constexpr float Quarter = 0.25F;

// Throws from a method, as the free function of the same name does from a function, so that error
// messages can be compared for both.
struct Alarm {
    void Ring() { throw Base::Exception("ring"); }
};

void Ring() {
    throw Base::Exception("ring");
}

class Scheduling : public Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The label clock runs for the process: an earlier test's frames would have moved it on.
        Registry::StartAfresh();
        Listen(Engine::FrameLoop::On(Engine::Phase::Update), [] { Registry::Update(Engine::Time::DeltaTime()); });
        Listen(Engine::FrameLoop::On(Engine::Phase::Late), [] { Registry::LateUpdate(Engine::Time::DeltaTime()); });
        Engine::SceneObject::Create()->AddComponent<CoroutineMgr>();
    }

    // The registry, the timers and the routines are process-wide, and their handlers here refer to this fixture.
    ~Scheduling() override {
        // The numbers are the names used by the growing test. Most tests register few of the names
        // removed here, so removing an unknown name has to be harmless.
        for (int i = 0; i < 300; ++i) {
            Registry::UnregisterUpdate(std::to_string(i));
        }
        for (const char* name : {"a", "b", "c", "d", "first", "grower"}) {
            Registry::UnregisterUpdate(name);
            Registry::UnregisterLateUpdate(name);
            Registry::UnregisterPerSecondUpdate(name);
            Registry::UnregisterLabelUpdate(name);
        }
        CoroutineMgr::StopAllCoroutines();
        TimerManager::DeInit();
    }

    /// The marks made in each of the next frames of a quarter second, each frame's followed by a bar.
    std::string Frames(int count) {
        for (; count > 0; --count) {
            Step(1, Quarter);
            m_Trace += '|';
        }
        // Returns the trace and empties it. A count of 0 therefore collects marks made without a
        // frame, such as those of a direct Update call.
        return std::exchange(m_Trace, {});
    }

    auto Mark(char mark) {
        // Accepts any arguments, so one helper serves timers, update handlers that receive a time
        // and delayed calls.
        return [this, mark](auto...) { m_Trace += mark; };
    }

    auto Throw(char mark) {
        // The mark is made before the throw, so the trace shows that the callback ran even though
        // it failed.
        return [this, mark](auto...) {
            m_Trace += mark;
            throw Base::Exception("boom");
        };
    }

    /// Marks one letter per step; "!" throws.
    Base::Routine Spell(std::string letters, Base::Routine::Yield wait = nullptr) {
        // The letters are taken by value, as the routine outlives the call that creates it. The
        // first letter is marked while the routine is being started, and each later one when the
        // wait before it has ended.
        for (const char letter : letters) {
            letter == '!' ? Throw(letter)() : Mark(letter)();
            co_yield wait;
        }
    }

    Base::Routine Around(Base::Routine nested) {
        // The dot follows once the nested routine has finished, not merely reached its next wait.
        co_yield nested;
        m_Trace += '.';
    }

    std::string m_Trace;
};

TEST_F(Scheduling, HandlersTimersAndRoutinesKeepTheirOrderThroughUpheaval) {
    const auto owner = Engine::SceneObject::Create();
    TimerManager::Init();
    Registry::RegisterUpdate("a", Mark('a'));
    Registry::RegisterUpdate("b", Throw('b'));
    Registry::RegisterUpdate(owner.Get(), {owner.Get(), Mark('o')});
    // Changes the list while it is being walked: it removes an earlier handler, replaces itself
    // under the same name and adds a new one. Neither the replacement nor "d" may run before the
    // next frame.
    Registry::RegisterUpdate("c", [this](float) {
        Registry::UnregisterUpdate("a");
        Registry::UnregisterUpdate("c");
        Registry::RegisterUpdate("c", Mark('C'));
        Registry::RegisterUpdate("d", Mark('d'));
        m_Trace += 'c';
    });
    // The name is taken, so this registration is ignored and no question mark may appear in the
    // trace.
    Registry::RegisterUpdate("b", Mark('?'));
    Registry::RegisterLateUpdate("a", Mark('L'));
    TimerManager::Tick(TimerManager::Inf, 0, {owner.Get(), Mark('t')});
    TimerManager::Tick(TimerManager::Inf, 0, Throw('x'));
    // The inner timer is created while timers are being run. It has to wait for the next frame,
    // which is why n appears in the third frame and not in the second.
    TimerManager::CountDown(0, [this] { TimerManager::CountDown(0, Mark('n')); });
    TimerManager::CountDown(0, Mark('?'))->Destroy();
    CoroutineMgr::StartCoroutine(Spell("12345"), "owned", owner);
    CoroutineMgr::StartCoroutine(Spell("89!"), "failing");

    // The hole that "a" leaves is filled by the last handler, "d".
    EXPECT_EQ(Frames(2), "18"
                         "cob29L|"
                         "Cobdtx3!L|");
    EXPECT_FALSE(CoroutineMgr::HasCoroutine("failing"));
    Engine::DestroyImmediate(owner);
    // The handler, timer and routine tied to the owner are gone. The timer that threw is gone too,
    // whereas the update handler b throws again in each frame.
    EXPECT_EQ(Frames(2), "CbdnL|"
                         "CbdL|");
    EXPECT_FALSE(CoroutineMgr::HasCoroutine("owned"));
    // Four frames give four errors from b. The failed timer is reported once with its own heading,
    // and the failed routine as an exception rather than an error.
    EXPECT_THAT(Messages(LogType::Error), testing::Contains(testing::StartsWith("boom\r\n")).Times(4));
    EXPECT_THAT(Messages(LogType::Error),
                testing::Contains(HasSubstr("Exception in timer callback: \nowner: null.")).Times(1));
    EXPECT_THAT(Messages(LogType::Exception), ElementsAre(HasSubstr("boom")));
}

TEST_F(Scheduling, AHandlerMayGrowItsOwnList) {
    Registry::RegisterUpdate("first", Mark('f'));
    // Registered last, so it runs first and the list grows before the walk reaches "first". The
    // new handlers start in the next frame, where registering the same names again adds nothing.
    Registry::RegisterUpdate("grower", [this](float) {
        for (int i = 0; i < 300; ++i) {
            Registry::RegisterUpdate(std::to_string(i), Mark('.'));
        }
    });
    EXPECT_EQ(Frames(2), "f|" + std::string(300, '.') + "f|");
    // A single line shows that the queue was enlarged once for all 300 handlers.
    EXPECT_THAT(Messages(LogType::Log), ElementsAre(testing::EndsWith("expand queue size to 512")));
}

TEST_F(Scheduling, ThePerSecondListIsSpreadOverTheFrames) {
    std::vector<float> elapsed;
    Registry::RegisterPerSecondUpdate("a", [&](float seconds) {
        elapsed.push_back(seconds);
        m_Trace += 'a';
    });
    for (const char* name : {"b", "c", "d"}) {
        Registry::RegisterPerSecondUpdate(name, Mark(*name));
    }
    // Four handlers share a second of four frames, so one runs per frame and "a" has its turn
    // again in the fifth.
    EXPECT_EQ(Frames(5), "a|b|c|d|a|");
    // Game time is a float that earlier tests of the process have moved on, so a difference of two readings is only
    // as exact as its size allows.
    const auto about = [](float seconds) { return testing::FloatNear(seconds, 1e-3F); };
    // The callback receives the time since its own last turn: one frame at first, then the full
    // second.
    EXPECT_THAT(elapsed, ElementsAre(about(Quarter), about(1)));
    // Three seconds would be enough for three rounds, but each handler runs once. The round goes
    // on after "a", which ran last, hence the order bcda.
    Registry::Update(3);
    EXPECT_EQ(Frames(0), "bcda") << "a long frame runs each once";
    for (const char* name : {"a", "b", "c", "d"}) {
        Registry::UnregisterPerSecondUpdate(name);
    }
    EXPECT_EQ(Frames(5), "|||||");
}

TEST_F(Scheduling, LabelsFadeInAndOutAndAlternate) {
    std::string seen;
    Registry::RegisterLabelUpdate("a", [&](float weight, int label) { seen += fmt::format("{}:{} ", label, weight); });
    for (const float delta : {1.0F, 2.0F, 2.0F, 1.5F, 1.0F}) {
        Registry::Update(delta);
    }
    // The label rises to 0.5 after one second, is full at three and is back at 0.5 at five. The
    // step to 6.5 starts label 1 at weight 0, and one more second gives 0.5, so the time left over
    // is not carried into the next label.
    EXPECT_EQ(seen, "0:0.5 0:1 0:0.5 1:0 1:0.5 ");
}

TEST_F(Scheduling, TimersFireOnceTheirTimeHasAccumulated) {
    TimerManager::Init();
    // A length of 1.5 with an interval of 0.5 gives three ticks, seen in the fourth, sixth and
    // eighth frames.
    TimerManager::Tick(1.5, 0.5F, Mark('t'));
    // The handle is captured by reference because it is assigned only when CountDown returns. The
    // callback runs in a later frame, when the handle is set.
    const TimerManager::Handle countDown = TimerManager::CountDown(1, [&] {
        m_Trace += 'c';
        countDown->Restart();
    });
    EXPECT_EQ(Frames(12), "|||t||tc||t|||||") << "an ending timer cannot restart itself";

    const auto held = TimerManager::CountDown(Quarter, Mark('h'));
    held->Stop();
    EXPECT_EQ(Frames(3), "|||");
    held->Restart();
    // After the first frame the elapsed time merely equals the quarter second. The timer fires in
    // the next frame, once the time has gone past it.
    EXPECT_EQ(Frames(3), "|h||");
    // A length too large for the clock is held at Inf.
    EXPECT_EQ(TimerManager::CountDown(1e12, nullptr)->EndTime(), TimerManager::Inf);
}

TEST_F(Scheduling, AFailingTimerNamesItsCallbacksObjectAndMethod) {
    TimerManager::Init();
    Alarm alarm;
    TimerManager::CountDown(0, KVN_NAMED(&alarm, &Alarm::Ring));
    TimerManager::CountDown(0, KVN_NAMED(&Ring));
    // Without the macro, or with a lambda inside it, the message has no method name to show and
    // prints <anonymous>. The object still supplies its type, and a callback without an object
    // prints null.
    TimerManager::CountDown(0, {&alarm, [] { Ring(); }});
    TimerManager::CountDown(0, [] { Ring(); });
    TimerManager::CountDown(0, {&alarm, &Alarm::Ring});
    TimerManager::CountDown(0, KVN_NAMED(&alarm, [] { Ring(); }));
    TimerManager::CountDown(0, nullptr);
    Frames(2);
    std::vector<std::string> owners;
    for (const std::string& message : Messages(LogType::Error)) {
        // Splits the message in two: the part before the marker names the callback, and the rest
        // holds the error. Messages without the marker are passed over.
        if (const size_t end = message.find("\nexception: "); end != std::string::npos) {
            EXPECT_THAT(message.substr(end), testing::AnyOf(HasSubstr("ring"), HasSubstr("An empty delegate")));
            owners.push_back(message.substr(0, end));
        }
    }
    const std::string head = "Exception in timer callback: \nowner: ";
    // The entries follow the order in which the timers were created. The last is the empty
    // callback, which fails with an error of its own instead of being skipped.
    EXPECT_THAT(owners, ElementsAre(head + "KVN.Alarm.Ring", head + "null.Ring", head + "KVN.Alarm.<anonymous>",
                                    head + "null.<anonymous>", head + "KVN.Alarm.<anonymous>",
                                    head + "KVN.Alarm.<anonymous>", head + "null.null"));
}

TEST_F(Scheduling, ClearingFromACallbackStopsTheRestSafely) {
    TimerManager::Init();
    TimerManager::CountDown(0, [this] {
        // The second timer is due in the same frame but comes later in the list, so clearing must
        // keep it from firing. Its handle stays usable, but restarting it does not bring it back.
        TimerManager::Clear();
        m_Trace += 'c';
    });
    const auto later = TimerManager::CountDown(0, Mark('?'));
    EXPECT_EQ(Frames(2), "|c|");
    later->Restart();
    EXPECT_EQ(Frames(1), "|");
}

TEST_F(Scheduling, RoutinesAreSuspendedReplacedAndStoppedByName) {
    CoroutineMgr::StartCoroutine(Spell("abc"), "name");
    CoroutineMgr::SuspendCoroutine("name");
    // The a comes from the start itself, before the suspension. Nothing follows until the routine
    // is resumed.
    EXPECT_EQ(Frames(2), "a||");
    CoroutineMgr::ResumeCoroutine("name");
    EXPECT_EQ(Frames(1), "b|");

    bool ready = false;
    // Reusing the name logs an error but still starts the new routine. The old one stops, so its c
    // is never marked.
    const auto handle = CoroutineMgr::StartCoroutine(Spell("xyz", Base::WaitFor{[&] { return ready; }}), "name");
    EXPECT_THAT(Errors(), ElementsAre("name, 失败!"));
    EXPECT_EQ(Frames(2), "x||");
    EXPECT_TRUE(CoroutineMgr::HasCoroutine("name")) << "the older routine's end leaves the newer one's entry";
    ready = true;
    EXPECT_EQ(Frames(1), "y|");
    ready = false;
    CoroutineMgr::StopAllCoroutines();
    EXPECT_EQ(Frames(1), "|");
    EXPECT_FALSE(handle.IsRunning());
}

TEST_F(Scheduling, NestedRoutinesAndTheirConditionsEndWithTheOwner) {
    const auto owner = Engine::SceneObject::Create();
    // The condition looks at the owner through a reference, so it must not be evaluated once the
    // owner is destroyed. The empty error list at the end guards this.
    const Base::WaitFor never{[&] { return owner->Name() == "never"; }};
    CoroutineMgr::StartCoroutine(Around(Spell("a")), "short", owner.Get());
    CoroutineMgr::StartCoroutine(Around(Around(Spell("bcd"))), "deep", owner.Get());
    CoroutineMgr::StartCoroutine(Around(Spell("xy", never)), "waiting", owner.Get());
    // Starting the three marks a, b and x. In the frame, "short" finishes its nested routine and
    // adds the dot, "deep" goes on to c through two levels, and "waiting" stays at x.
    EXPECT_EQ(Frames(1), "abx.c|");
    Engine::DestroyImmediate(owner);
    EXPECT_EQ(Frames(2), "||");
    EXPECT_FALSE(CoroutineMgr::HasCoroutine("deep") || CoroutineMgr::HasCoroutine("waiting"));
    EXPECT_THAT(Errors(), ElementsAre());
}

TEST_F(Scheduling, DelayedCallsRunOnceAndTheirErrorsAreWrapped) {
    CoroutineMgr::DelayCall(0.5F, Throw('d'));
    // A delayed call without a callback does nothing and adds no error to the list checked below.
    CoroutineMgr::DelayCall(0, nullptr);
    CoroutineMgr::CallEndOfFrame(Mark('e'));
    // The half second is over in the second frame: a delayed call runs as soon as its time is
    // reached, while a timer waits until it has passed.
    EXPECT_EQ(Frames(3), "e|d||");
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("DelayCallImp: boom:")));
}

TEST(WaitForSecondsCache, SharesAWaitWithinAHundredthUntilItIsEvicted) {
    // The cache lives for the process: waits far from these first take every place that earlier ones held.
    for (int seconds = 101; seconds <= 164; ++seconds) {
        (void)WaitForSecondsCache::Wait(static_cast<float>(seconds));
    }
    EXPECT_EQ(WaitForSecondsCache::Wait(0.015F).Seconds, 0.015F);
    // Both lengths fall in the same hundredth, so the second request gets the wait made for the
    // first, with its length of 0.015.
    EXPECT_EQ(WaitForSecondsCache::Wait(0.019F).Seconds, 0.015F);
    for (int seconds = 1; seconds <= 64; ++seconds) {
        (void)WaitForSecondsCache::Wait(static_cast<float>(seconds));
    }
    // The 64 waits in between have pushed out the shared entry, so a new one is made with the
    // length asked for.
    EXPECT_EQ(WaitForSecondsCache::Wait(0.019F).Seconds, 0.019F);
}

} // namespace
} // namespace KVN
