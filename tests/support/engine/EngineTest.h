#pragma once

#include "base/async/Task.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Waits.h"
#include "support/main/Folders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace Testing {

struct LogEntry {
    Engine::LogType Type;
    std::string Message;
    std::string Stack;
};

/// A running engine: its types registered, its folders under ScratchDir() ("data", "package", "persistent", "cache"),
/// its log captured (and printed if the test fails), and a clock that moves only when the test says so. Frame times
/// are not capped, so one long step stands for a long wait. The calendar starts at 2024-06-15 12:00:00 UTC.
class EngineTest : public ::testing::Test {
public:
    static constexpr double FrameTime = 1.0 / 60;

    /// Runs frames, moving the clock on by `deltaTime` before each.
    static void Step(int frames = 1, double deltaTime = FrameTime);
    /// Whether Step() draws only the last of the frames it runs, as the engine does between the frames of a render
    /// interval; every frame still updates. A test that sets a render interval of its own keeps it.
    static inline bool DrawsLastStepOnly = false;
    /// Runs frames until that much time has passed.
    static void StepFor(double seconds, double deltaTime = FrameTime);
    /// Runs frames until `done` holds and says whether it came to; it gives up once `limit` seconds have passed on the
    /// engine's clock and no other thread is busy, or `OverduePatience` of real time after the limit. While another
    /// thread is busy the clock moves no faster than real time, so that time-outs do not fire merely because the
    /// machine is loaded, and however long in real time the clock takes to reach the limit; past the limit, while
    /// another thread is busy, frames go on with the clock standing still, up to that patience, so that work which a
    /// loaded machine slowed is waited for and nothing due after the limit happens.
    static bool StepUntil(const std::function<bool()>& done, double limit = 600, double deltaTime = FrameTime);
    /// How long in real time StepUntil waits, past its limit, for a busy thread's work.
    static inline std::chrono::milliseconds OverduePatience = std::chrono::minutes(1);
    /// Runs frames for that long on the engine's clock, which moves no faster than real time while another thread is
    /// busy.
    static void StepPaced(double seconds, double deltaTime = FrameTime);

    enum class OtherThreads { None, Asleep, Busy };

    /// Steps until the task ends, and gives its result or throws its error.
    template <class T>
    static T Await(const Base::Task<T>& task, double limit = 600) {
        if (!StepUntil([&] { return task.IsCompleted(); }, limit)) {
            throw Base::TimeoutException("The awaited task never ended.");
        }
        return task.Result();
    }

    /// Moves real time and the calendar on without running a frame.
    static void AdvanceClock(double seconds);
    /// Sets the calendar alone, as a user changing the device's date would.
    static void SetUtcNow(std::chrono::system_clock::time_point now);

    /// A T on a new root object.
    template <class T, class... Args>
    static Engine::Ref<T> Spawn(Args&&... args) {
        return Engine::SceneObject::Create()->AddComponent<T>(std::forward<Args>(args)...);
    }

    /// What any thread has logged since the test began or the log was last cleared.
    [[nodiscard]] static std::vector<LogEntry> LogEntries();
    [[nodiscard]] static std::vector<std::string> Messages(Engine::LogType type);
    /// Errors, asserts and exceptions: `EXPECT_THAT(Errors(), IsEmpty())`.
    [[nodiscard]] static std::vector<std::string> Errors();
    /// Whether a message of that kind, or of any, contains the text.
    [[nodiscard]] static bool Logged(Engine::LogType type, std::string_view text);
    [[nodiscard]] static bool Logged(std::string_view text);
    static void ClearLog();
    /// What the terminal shows of the log while `write` runs: the console is on for it alone, its stderr a file.
    [[nodiscard]] static std::string ConsoleOf(const std::function<void()>& write);

protected:
    EngineTest();
    ~EngineTest() override;

    /// Adds a handler to an event that outlives the test, and removes it again when the test ends, so that nothing
    /// the handler captured is reached by a later raise.
    template <class Event, class Handler>
    void Listen(Event& event, Handler&& handler) {
        typename Event::Handler added(std::forward<Handler>(handler));
        event.Add(added);
        m_Unlisten.emplace_back([&event, added] { event.Remove(added); });
    }

private:
    static void PacedStep(std::chrono::steady_clock::time_point start, double deltaTime, bool standStill);

    std::vector<std::function<void()>> m_Unlisten;
};

} // namespace Testing
