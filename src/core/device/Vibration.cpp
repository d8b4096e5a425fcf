#include "core/device/Vibration.h"

#include "base/Immortal.h"
#include "base/reflect/Class.h"
#include "core/log/D.h"
#include "platform/engine/Haptics.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/java/Object.h"

namespace Vibration::Device {
namespace {

constexpr float PulseInterval = 0.5f;

constinit Engine::Ref<IVibration> s_Instance;

const Java::Object& Vibrator() {
    static Base::Immortal<Java::Object> s_Vibrator(
        Java::CurrentActivity().Call<Java::Object>("getSystemService", "vibrator"));
    return *s_Vibrator;
}

Base::Routine Pulse(float seconds) {
    const double endTime = Engine::Time::RealTimeAsDouble() + seconds;
    while (Engine::Time::RealTimeAsDouble() < endTime) {
        Engine::Haptics::Pulse();
        co_yield Base::WaitForSeconds{PulseInterval};
    }
}

} // namespace

void VibrationComponent::LogPlay(float seconds, float intensity, float sharpness) const {
    if (m_EnableLog) {
        KVN::D::Log("vibrate seconds:{0} intensity:{1} sharpness:{2}", seconds, intensity, sharpness);
    }
}

void VibrationAndroid::Stop() {
    Vibrator().Call("cancel");
}

void VibrationAndroid::Play(float seconds, float intensity, float sharpness) {
    LogPlay(seconds, intensity, sharpness);
    Vibrator().Call("vibrate", Base::SaturatingCast<int64_t>(seconds * 1000));
}

void VibrationAndroid::RegisterType() {
    Reflect::Class<VibrationAndroid>().Base<Component>();
}

void Vibration::Play(float seconds, float intensity, float sharpness) {
    Stop();
    LogPlay(seconds, intensity, sharpness);
    StartRoutine(Pulse(seconds));
}

void Vibration::RegisterType() {
    Reflect::Class<Vibration>().Base<Component>();
}

void VibrationManager::Init(bool showLog) {
    const auto host = Engine::SceneObject::Create("Vibration");
    host->KeepAcrossScenes();
    s_Instance = host->AddComponent<VibrationAndroid>();
    ShowLog(showLog);
}

void VibrationManager::ShowLog(bool showLog) {
    if (s_Instance) {
        s_Instance->SetEnableLog(showLog);
    }
}

void VibrationManager::Play(float seconds, float intensity, float sharpness) {
    if (s_Instance) {
        s_Instance->Play(seconds, intensity, sharpness);
    }
}

void VibrationManager::Stop() {
    if (s_Instance) {
        s_Instance->Stop();
    }
}

} // namespace Vibration::Device
