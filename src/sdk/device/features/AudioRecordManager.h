#pragma once

#include "base/Immortal.h"
#include "platform/engine/Guarded.h"

#include <functional>
#include <string>

namespace NYX::Utils {

enum class AudioFormat { AAC };
enum class NYXAudioRecordResultCode {
    Unknown,
    Success,
    PermissionDenied,
    RecorderInitFailed,
    RecordFailed,
    EncodeError
};

/// Records the player's voice to a file and plays such files. The callbacks run on a Java thread, and stay until the
/// next call replaces them. A failure of the Java side throws.
class AudioRecordManager {
public:
    using PlayCallback = std::function<void()>;
    using VolumeCallback = std::function<void(float volume)>;
    using FinishCallback =
        std::function<void(NYXAudioRecordResultCode code, const std::string& message, float seconds)>;

    [[nodiscard]] static AudioRecordManager& Instance();

    void StartRecording(const std::string& path, AudioFormat format, VolumeCallback volumeCallback,
                        FinishCallback finishCallback);
    void StopRecording();
    void PlayRecording(const std::string& path, PlayCallback onPlayFinished);
    void StopPlaying();
    [[nodiscard]] bool IsRecording();

private:
    friend class Base::Immortal<AudioRecordManager>;
    AudioRecordManager() = default;

    Engine::Guarded<PlayCallback> m_OnPlayFinished;
    Engine::Guarded<VolumeCallback> m_OnVolumeChanged;
    Engine::Guarded<FinishCallback> m_OnRecordingFinished;
};

} // namespace NYX::Utils
