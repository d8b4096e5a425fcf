/*
 * Checks the thread manager: named workers, the queue of actions that FixedUpdate runs on the main
 * thread, and what becomes of both around Init and DeInit. The largest test has four workers fill
 * that queue, the SDK manager's queue and the log while the manager is shut down under them. The
 * last one checks that a weak reference neither keeps its target alive nor returns a dead one.
 */
#include "core/threads/ThreadMgr.h"

#include "core/log/D.h"
#include "core/sdk/SDKManager.h"
#include "core/threads/WeakRef.h"
#include "platform/engine/SceneObject.h"
#include "support/engine/EngineTest.h"

#include <future>
#include <latch>

namespace KVN {
namespace {

struct Threads : Testing::EngineTest {
    // The manager is the process's: one that an earlier test initialised would take workers that this one refuses.
    Threads() { ThreadMgr::DeInit(); }
};

TEST_F(Threads, WorkersAreNamedAndNeedAnInitialisedManager) {
    EXPECT_EQ(ThreadMgr::OpenThread([] {}, true), 0);
    EXPECT_THAT(Errors(), testing::ElementsAre(testing::StartsWith("[ThreadMgr] Failed to create thread: ")));

    ThreadMgr::Init();
    // Shared with the worker, so the promise lasts until both sides have let go of it.
    const auto name = std::make_shared<std::promise<std::string>>();
    const auto report = [name] {
        // A Linux thread name has at most 15 characters and a terminator. "ThreadMgr_" takes 10 of
        // them, which leaves five for the id.
        std::array<char, 16> text{};
        pthread_getname_np(pthread_self(), text.data(), text.size());
        name->set_value(ThreadMgr::IsMainThread() ? "main" : text.data());
    };
    auto answer = name->get_future();
    const int id = ThreadMgr::OpenThread(report, false);
    EXPECT_EQ(answer.get(), "ThreadMgr_" + std::to_string(id));
    EXPECT_TRUE(ThreadMgr::IsMainThread());
}

TEST_F(Threads, ThePumpRunsDryAndResumesAfterAnException) {
    std::string trace;
    // Queued before Init, so it is dropped: the trace never shows it.
    ThreadMgr::RunInMainThread([&] { trace += "before Init"; });
    ThreadMgr::Init();
    // The exception leaves FixedUpdate with the later actions still queued. The next call goes on
    // behind the one that threw, and steps over the null action.
    ThreadMgr::RunInMainThread([] { throw Base::Exception(); });
    ThreadMgr::RunInMainThread(nullptr);
    // Queues its inner action behind the one that adds 'a'. One FixedUpdate runs both, hence "ab".
    ThreadMgr::RunInMainThread([&] { ThreadMgr::RunInMainThread([&] { trace += 'b'; }); });
    ThreadMgr::RunInMainThread([&] { trace += 'a'; });
    EXPECT_THROW(ThreadMgr::FixedUpdate(), Base::Exception);
    EXPECT_EQ(trace, "");
    ThreadMgr::FixedUpdate();
    EXPECT_EQ(trace, "ab");
}

TEST_F(Threads, WorkersFloodBothQueuesAndTheLogThroughDeInit) {
    constexpr int Workers = 4;
    constexpr int Rounds = 400;
    // Held by shared pointer because workers and queued actions use it from several threads. Next
    // and SdkActions are plain integers, so they may be touched only by actions that the pump runs
    // on this thread.
    struct Shared {
        std::latch Halfway{Workers};
        std::latch Closed{1};
        std::atomic<int> Finished = 0;
        std::atomic<int> Logged = 0;
        std::array<int, Workers> Next{};
        int SdkActions = 0;
    };
    const auto shared = std::make_shared<Shared>();
    Engine::Log::SetStackTraceEnabled(Engine::LogType::Error, false);
    Listen(Engine::Log::MessageReceivedThreaded,
           [shared](const std::string& text, const std::string&, Engine::LogType) {
               // Testing both ends of the line leaves out a message that was cut or mixed with
               // another.
               shared->Logged += text.starts_with("worker ") && text.ends_with(" end");
           });
    const auto flood = [shared](int worker) {
        for (int round = 0; round < Rounds; ++round) {
            if (round == Rounds / 2) {
                // By now the worker has queued its rounds 0 to 199, so at least 200 of its actions
                // must run before DeInit.
                shared->Halfway.count_down();
            } else if (round == Rounds - 1) {
                // Holds back the last round until DeInit is done, so each worker surely queues one
                // action on a closed manager.
                shared->Closed.wait();
            }
            ThreadMgr::RunInMainThread([=] { EXPECT_EQ(shared->Next[worker]++, round); });
            SDKManager::RunOnMainThread({[=](const Base::Value&) { ++shared->SdkActions; }, round});
            D::Error("worker {0} round {1} end", worker, round);
        }
        ++shared->Finished;
    };
    ThreadMgr::Init();
    SDKManager::Init(nullptr);
    for (int worker = 0; worker < Workers; ++worker) {
        ThreadMgr::OpenThread(std::bind_front(flood, worker), false);
    }
    const auto pumpUntil = [](auto isDone) {
        for (bool done = false; !done; std::this_thread::yield()) {
            // Asked before pumping, so one more pump follows the moment it turns true and runs
            // what was queued until then.
            done = isDone();
            ThreadMgr::FixedUpdate();
            Step();
        }
    };
    pumpUntil([&] { return shared->Halfway.try_wait(); });
    ThreadMgr::DeInit();
    const auto ranBeforeDeInit = shared->Next;
    shared->Closed.count_down();
    pumpUntil([&] { return shared->Finished == Workers; });

    EXPECT_THAT(ranBeforeDeInit, testing::Each(testing::Ge(Rounds / 2)));
    EXPECT_EQ(shared->Next, ranBeforeDeInit);
    // Shutting down the thread manager costs the other two nothing: all 4 * 400 = 1600 SDK actions
    // and log lines arrive.
    EXPECT_EQ(shared->SdkActions, Workers * Rounds);
    EXPECT_EQ(shared->Logged, Workers * Rounds);
}

TEST_F(Threads, AWeakRefKeepsNothingAlive) {
    auto number = std::make_shared<int>(7);
    WeakRef ref(number);
    EXPECT_EQ(ref.Target().As<int>(), number.get());
    number.reset();
    EXPECT_FALSE(ref.IsAlive());

    const auto object = Engine::SceneObject::Create();
    ref.SetTarget(object);
    EXPECT_TRUE(ref.IsAlive());
    // The local handle still exists, but a destroyed object counts as gone.
    Engine::DestroyImmediate(object);
    EXPECT_FALSE(ref.Target());
}

} // namespace
} // namespace KVN
