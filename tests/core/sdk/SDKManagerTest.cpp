/*
 * Registers several wrappers that write their calls to one shared trace, then takes the manager
 * through start, a frame, a pause and release. The trace shows the order of the calls and which
 * wrappers receive the optional ones. One further wrapper removes itself during its first update,
 * to show that the list may change while it is being walked.
 */
#include "core/sdk/SDKManager.h"

#include "base/ScopeExit.h"
#include "platform/engine/Application.h"
#include "platform/engine/SceneObject.h"
#include "support/engine/EngineTest.h"

namespace KVN {
namespace {

struct Context final : ISDKContext {
    bool Debug() const override { return false; }
};

struct Wrapper : SDKBase {
    // Shared by all wrappers, so that calls to different objects can be compared in one sequence.
    static inline std::string Trace;
    char Letter;
    int Rank;

    Wrapper(char letter, int rank) : Letter(letter), Rank(rank) {}
    // Appends the event, the letter and a space as three characters, for example "Ia ".
    void Mark(char event) const { Trace += {event, Letter, ' '}; }
    int Order() const override { return Rank; }
    void Init(const std::shared_ptr<ISDKContext>&) override { Mark('I'); }
    void Update() override { Mark('U'); }
    void Release() override { Mark('R'); }
};

// Implements the optional interfaces, so it alone receives the pause and context events.
struct Listener final : Wrapper, IApplicationPause, ISDKContextChanged {
    using Wrapper::Wrapper;
    void OnApplicationPause(bool) override { Mark('P'); }
    void OnContextChanged(const std::shared_ptr<ISDKContext>&) override { Mark('C'); }
};

struct Quitter final : SDKBase {
    void Update() override { SDKManager::Unregister(SDKManager::Get<Quitter>()); }
};

using SDKWrappers = Testing::EngineTest;

TEST_F(SDKWrappers, AreDrivenByOrderAndThenByRegistration) {
    // The registry and the trace are the process's: this test takes its wrappers away again.
    Wrapper::Trace.clear();
    const auto listener = std::make_shared<Listener>('b', 0);
    const std::vector<std::shared_ptr<SDKBase>> wrappers{std::make_shared<Wrapper>('d', 5), listener,
                                                         std::make_shared<Wrapper>('c', 0),
                                                         std::make_shared<Wrapper>('a', -1)};
    // Runs however the test is left, so no wrapper stays behind in the registry.
    const Base::ScopeExit unregister([&] {
        for (const auto& wrapper : wrappers) {
            SDKManager::Unregister(wrapper);
        }
    });
    SDKManager::Register(wrappers[0]);
    SDKManager::Register<Quitter>();
    SDKManager::Register(listener);
    SDKManager::Register(wrappers[2]);
    SDKManager::Register(wrappers[3]);
    // A second registration of the same object is refused with an error, and the wrapper is still
    // called once per event.
    EXPECT_FALSE(SDKManager::Register(listener));
    EXPECT_THAT(Errors(), testing::ElementsAre("SDK instance: [Listener] already registered"));

    SDKManager::Init(std::make_shared<Context>());
    // Setting the context that is already in use does not notify again: the two calls leave one
    // "Cb" in the trace.
    SDKManager::SetContext(SDKManager::Context());
    SDKManager::RunOnMainThread({[](const Base::Value& data) { Wrapper::Trace += data.AsText(); }, "queued "});
    Step();
    Engine::Application::NotifyPause(true);
    SDKManager::Release();
    // The orders -1, 0, 0 and 5 give a, b, c, d, where b precedes c because it was registered
    // first. The queued call follows the updates, and release goes in reverse.
    EXPECT_EQ(Wrapper::Trace, "Cb Ia Ib Ic Id Ua Ub Uc Ud queued Pb Rd Rc Rb Ra ");
    EXPECT_EQ(SDKManager::Get<Quitter>(), nullptr);

    SDKManager::Init(SDKManager::Context());
    // Starting again after a release must not leave a second behaviour in the scene.
    EXPECT_EQ(Engine::AllObjectsOfType<SDKBehaviour>().size(), 1U);
}

} // namespace
} // namespace KVN
