#pragma once

#include "platform/engine/Component.h"

namespace Vibration::Device {

class IVibration {
public:
    virtual ~IVibration() = default;

    virtual void Stop() = 0;
    /// Neither implementation can vary intensity or sharpness; they only show in the log.
    virtual void Play(float seconds, float intensity, float sharpness) = 0;
    virtual void SetEnableLog(bool enable) = 0;
};

/// What the two implementations share.
class VibrationComponent : public Engine::Component, public IVibration {
public:
    [[nodiscard]] bool EnableLog() const noexcept { return m_EnableLog; }
    void SetEnableLog(bool enable) override { m_EnableLog = enable; }

protected:
    void LogPlay(float seconds, float intensity, float sharpness) const;

private:
    bool m_EnableLog = false;
};

/// Drives Android's vibrator service. A failure on the Java side reaches the caller.
class VibrationAndroid final : public VibrationComponent {
public:
    void Stop() override;
    void Play(float seconds, float intensity, float sharpness) override;

    static void RegisterType();
};

/// Repeats the engine's short pulse every half second of game time, until the real time is up.
class Vibration final : public VibrationComponent {
public:
    void Stop() override { StopAllRoutines(); }
    void Play(float seconds, float intensity, float sharpness) override;

    static void RegisterType();
};

/// The entry point. Until Init the other operations do nothing.
class VibrationManager {
public:
    static void Init(bool showLog);
    static void ShowLog(bool showLog);
    static void Play(float seconds, float intensity, float sharpness);
    static void Stop();
};

} // namespace Vibration::Device
