/*
 * Tests the state machine by the order in which it calls hooks. Stage, Map and Shop write each
 * hook to one shared trace through Note, which can also make chosen hooks throw. Tests queue main
 * states or push additive ones, let the machine run with Settle, and compare the trace gathered
 * since the previous Settle. Requests made before one Settle are thus handled together, which is
 * how the tests reach pushes that are still waiting when a main state is due.
 */
#include "app/AppTest.h"
#include "app/states/GameStateManager.h"
#include "base/text/Strings.h"
#include "core/log/D.h"

namespace {

using namespace KVN::GameState;
using Machine = GameStateManager;
using testing::ElementsAre;

std::vector<std::string> s_Trace;
// Hooks that are to throw, parted by spaces. The match is by substring, so "A.enter" in the list
// does not make the longer "A.entered" throw.
std::string s_Failing;

// The hook is recorded before it may throw, so a failing one still shows in the trace.
void Note(const std::string& hook) {
    s_Trace.push_back(hook);
    if (Base::Contains(s_Failing, hook)) {
        throw Base::InvalidOperationException(hook + " broke");
    }
}

struct Stage : GSBase {
    std::string Label;
    std::vector<float> Progress;

    explicit Stage(std::string label) : GSBase(true), Label(std::move(label)) {}
    std::string Name() const override { return Label; }
    // Notes before calling the base, so a failing hook skips the base's work. Not being a
    // coroutine, it throws from the call itself and not through the task.
    Base::Task<> Prepare() override {
        Note(Label + ".prepare");
        return GSBase::Prepare();
    }
    Base::Task<> Enter() override {
        Note(Label + ".enter");
        return GSBase::Enter();
    }
    void Exit() override {
        Note(Label + ".exit");
        GSBase::Exit();
    }
    void OnProgressing(float progress) override { Progress.push_back(progress); }
};

// Enter and Exit yield once before they note anything, so they show in the trace only if the
// machine resumes the routine after its first step.
struct Overlay : AdditiveState, IGASFocus {
    Base::Routine Enter() override {
        co_yield nullptr;
        Note(Name() + ".enter");
    }
    Base::Routine Exit() override {
        co_yield nullptr;
        Note(Name() + ".exit");
    }
    void OnFocus() override { Note(Name() + ".focus"); }
    void OnLostFocus() override { Note(Name() + ".blur"); }
};
struct Map : Overlay {};
struct Shop : Overlay {};

struct GameStates : Testing::AppTest {
    GameStates() {
        // The machine is the process's, and so are the trace and the hooks that fail.
        Machine::StartAfresh();
        s_Trace.clear();
        s_Failing.clear();
        Listen(Machine::OnEnterGameState, [](const StatePtr& state) { Note(state->Name() + ".entered"); });
    }

    // Takes the trace and leaves it empty, so each expectation covers only what happened since the
    // last call.
    static std::string Settle() {
        Step(30);
        return Base::Join(" ", std::exchange(s_Trace, {}));
    }
};

TEST_F(GameStates, QueuedStatesRunInOrderAndCanBeReentered) {
    // No value stands for having no state; an empty name is a different question and does not
    // match.
    EXPECT_TRUE(Machine::IsCurrentState(std::nullopt));
    EXPECT_FALSE(Machine::IsCurrentState(""));
    const auto second = std::make_shared<Stage>("B");
    // The null entry is logged and skipped, and the state after it still runs.
    Machine::AddStates({GSBase::Create<Stage>("A"), nullptr, second});
    EXPECT_EQ(Settle(), "A.prepare A.enter A.entered A.exit B.prepare B.enter B.entered");
    EXPECT_THAT(Errors(), ElementsAre("Null state"));

    Machine::AbortCurrentStage();
    // Aborting marks the stage prepared at once; entering it again clears that, as checked below.
    EXPECT_TRUE(second->Prepared());
    Machine::ReenterCurrentStage();
    EXPECT_EQ(Settle(), "B.exit B.prepare B.enter B.entered");
    EXPECT_FALSE(second->Prepared());
    EXPECT_THAT(second->Progress, ElementsAre(0, 0));
}

TEST_F(GameStates, AFailingHookIsLoggedAndTheMachineGoesOn) {
    s_Failing = "A.prepare A.enter A.exit Map.enter Map.exit";
    Machine::AddStates({GSBase::Create<Stage>("A"), GSBase::Create<Stage>("B")});
    // This push is still waiting when the main states run and is dropped: no Map hook shows in the
    // trace, and it adds nothing to the error count.
    Machine::PushAdditiveState(std::make_shared<Map>());
    EXPECT_EQ(Settle(), "A.prepare A.enter A.exit B.prepare B.enter B.entered");
    Machine::PushAdditiveState(std::make_shared<Map>());
    // After its failed enter Map gets no focus, yet it counts as the current additive state. A
    // failed exit likewise removes it, without a blur.
    EXPECT_EQ(Settle(), "Map.enter");
    EXPECT_TRUE(Machine::IsCurrentAdditiveState<Map>());
    Machine::PopAdditiveState();
    EXPECT_EQ(Settle(), "Map.exit");
    EXPECT_FALSE(Machine::GetAdditiveState("Map"));
    // One error for each of the five hooks named in s_Failing.
    EXPECT_EQ(Errors().size(), 5U);
}

TEST_F(GameStates, AdditiveStatesStackAndHandOverTheFocus) {
    const auto map = std::make_shared<Map>();
    Machine::PushAdditiveState(map);
    Machine::PushAdditiveState(nullptr);
    Machine::PushAdditiveState(std::make_shared<Shop>());
    Machine::PushAdditiveState(std::make_shared<Shop>());
    EXPECT_EQ(Settle(), "Map.enter Map.focus Map.blur Shop.enter Shop.focus");
    EXPECT_THAT(Errors(), ElementsAre("Null GAS state", testing::HasSubstr("Additive Same State.")));

    // Map already lies under Shop, so it is brought to the top without a second enter. The object
    // kept is the first one, not the one pushed here.
    Machine::PushAdditiveState(std::make_shared<Map>());
    EXPECT_EQ(Settle(), "Shop.blur Map.focus");
    EXPECT_EQ(Machine::CurrentAdditiveState(), map);

    // Two states are on the stack: the first pop removes Map and hands the focus to Shop, the
    // second removes Shop, and the third finds nothing and leaves no trace. The same Map object
    // can then be entered again.
    for (int i = 0; i < 3; ++i) {
        Machine::PopAdditiveState();
    }
    Machine::PushAdditiveState(map);
    EXPECT_EQ(Settle(), "Map.exit Map.blur Shop.focus Shop.exit Shop.blur Map.enter Map.focus");
}

TEST_F(GameStates, AMainStateDropsWaitingPushesAndExitsTheStackFirst) {
    // The fixture switches debug logging off, and the line about the cleared pushes is expected
    // below.
    KVN::D::SetEnable(true);
    Machine::AddState(GSBase::Create<Stage>("A"));
    Settle();
    Machine::PushAdditiveState(std::make_shared<Map>());
    Machine::PushAdditiveState(std::make_shared<Shop>());
    Machine::PushAdditiveState(nullptr);
    Machine::AddState(GSBase::Create<Stage>("B"));
    // Map, at the head of the queue, still enters and is then exited before A. Shop and the null
    // push behind it are cleared without any hook.
    EXPECT_EQ(Settle(), "Map.enter Map.focus Map.exit Map.blur A.exit B.prepare B.enter B.entered");
    EXPECT_TRUE(Logged("LogStateInfo: Clear Shop,Null,"));
}

TEST_F(GameStates, ProgressSpeedsUpOncePreparedAndStopsAtTheEnd) {
    const auto stage = GSBase::Create<Stage>("A");
    // Drives the stage by hand, without the machine. The values double up to 64, and the next is
    // held at 100 instead of 128. Twenty updates give nine reports, so nothing is reported once
    // 100 is reached.
    for (int frame = 0; frame < 20; ++frame) {
        if (frame == 2) {
            stage->Abort();
        }
        stage->LateUpdate();
    }
    EXPECT_THAT(stage->Progress, ElementsAre(0, 1, 2, 4, 8, 16, 32, 64, 100));
}

} // namespace
