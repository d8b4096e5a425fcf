/*
 * Simulates the vibrator by noting when it would stop and how long each request was, without
 * moving anything. Calls from Java and pulses from the engine both go through the vibrate method,
 * so they end up in the same Motor, which IsVibrating and Vibrations read.
 */
#include "host/simulated/android/Vibrator.h"

#include "base/Immortal.h"
#include "host/simulated/DeviceState.h"
#include "host/simulated/android/Activity.h"
#include "host/simulated/java/StandIn.h"
#include "platform/engine/Haptics.h"
#include "platform/engine/Time.h"

#include <mutex>

namespace Simulated {
namespace {

constexpr std::string_view VibratorClass = "android.os.Vibrator";
constexpr int64_t PulseMilliseconds = 400;

/// Kept beside the one vibrator object rather than in it, so that a restored device starts with no history.
struct Motor {
    std::mutex Mutex;
    double RunsUntil = 0;
    std::vector<int64_t> History;
};

Motor& TheMotor() {
    static DeviceState<Motor> s_Motor;
    return *s_Motor;
}

// Runs the function under the motor's lock. The plain auto return type makes the result a copy, so
// Vibrations hands out a list that later calls do not change.
template <class F>
auto WithMotor(F use) {
    Motor& motor = TheMotor();
    const std::lock_guard lock(motor.Mutex);
    return use(motor);
}

Instance& TheVibrator() {
    static Base::Immortal<std::shared_ptr<Instance>> s_Vibrator(Define(VibratorClass).Make());
    return **s_Vibrator;
}

} // namespace

void InstallVibrator() {
    Define(VibratorClass)
        .Method("vibrate",
                [](int64_t milliseconds) {
                    WithMotor([&](Motor& motor) {
                        // A new request replaces the end time, even with an earlier one: 400 ms
                        // asked for at 10.0 s runs until 10.4, and 100 ms at 10.1 then ends it at
                        // 10.2. Cancelling sets 0 and leaves the history alone.
                        motor.RunsUntil = Engine::Time::RealTimeAsDouble() + static_cast<double>(milliseconds) / 1000;
                        motor.History.push_back(milliseconds);
                    });
                })
        .Method("cancel", [] { WithMotor([](Motor& motor) { motor.RunsUntil = 0; }); });
    SetSystemService("vibrator", TheVibrator().Self());
    Engine::Haptics::PulseRequested.Add([] { TheVibrator().Self().Call("vibrate", PulseMilliseconds); });
}

bool IsVibrating() {
    return WithMotor([](Motor& motor) { return Engine::Time::RealTimeAsDouble() < motor.RunsUntil; });
}

std::vector<int64_t> Vibrations() {
    return WithMotor([](Motor& motor) { return motor.History; });
}

} // namespace Simulated
