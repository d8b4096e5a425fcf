#include "host/simulated/android/Vibrator.h"

#include "base/Immortal.h"
#include "host/simulated/android/Activity.h"
#include "host/simulated/java/StandIn.h"
#include "platform/engine/Haptics.h"
#include "platform/engine/Time.h"

namespace Simulated {
namespace {

constexpr std::string_view VibratorClass = "android.os.Vibrator";
constexpr int64_t PulseMilliseconds = 400;

struct Motor {
    double RunsUntil = 0;
    std::vector<int64_t> History;
};

Instance& TheVibrator() {
    static Base::Immortal<std::shared_ptr<Instance>> s_Vibrator(Define(VibratorClass).Make());
    return **s_Vibrator;
}

void Vibrate(Motor& motor, int64_t milliseconds) {
    motor.RunsUntil = Engine::Time::RealTimeAsDouble() + static_cast<double>(milliseconds) / 1000;
    motor.History.push_back(milliseconds);
}

} // namespace

void InstallVibrator() {
    Define(VibratorClass).Method("vibrate", Vibrate).Method("cancel", [](Motor& motor) { motor.RunsUntil = 0; });
    SetSystemService("vibrator", TheVibrator().Self());
    Engine::Haptics::PulseRequested.Add([] { TheVibrator().Self().Call("vibrate", PulseMilliseconds); });
}

bool IsVibrating() {
    return TheVibrator().With<Motor>([](Motor& motor) { return Engine::Time::RealTimeAsDouble() < motor.RunsUntil; });
}

std::vector<int64_t> Vibrations() {
    return TheVibrator().With<Motor>([](Motor& motor) { return motor.History; });
}

} // namespace Simulated
