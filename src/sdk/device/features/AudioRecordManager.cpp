#include "sdk/device/features/AudioRecordManager.h"

#include "base/text/Parse.h"
#include "platform/java/Proxy.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/CallHeld.h"
#include "sdk/core/native/CurrentActivity.h"

namespace NYX::Utils {
namespace {

constexpr const char* RecorderClass = "com.nyx.sdk.utils.AudioRecordManager";

Java::Object Recorder() {
    return Java::New(RecorderClass);
}

} // namespace

AudioRecordManager& AudioRecordManager::Instance() {
    static Base::Immortal<AudioRecordManager> s_Instance;
    return *s_Instance;
}

void AudioRecordManager::StartRecording(const std::string& path, AudioFormat format, VolumeCallback volumeCallback,
                                        FinishCallback finishCallback) {
    NYX_LOG("AudioRecordManager.StartRecording: path = {0}, format = {1}", path, format);
    m_OnVolumeChanged.Set(std::move(volumeCallback));
    m_OnRecordingFinished.Set(std::move(finishCallback));

    const auto listener = std::make_shared<Java::Proxy>(std::string(RecorderClass) + "$AudioRecordInterface");
    listener->On("onVolumeChanged", [this](const std::string& text) {
        if (const std::optional<float> volume = Base::TryParse<float>(text)) {
            CallHeld(m_OnVolumeChanged, *volume);
        }
    });
    listener->On("onRecordingFinished",
                 [this](bool /*success*/, NYXAudioRecordResultCode code, const std::string& message, float seconds) {
                     CallHeld(m_OnRecordingFinished, code, message, seconds);
                 });
    Recorder().CallStatic("startRecording", CommonUtil::GetAndroidCurrentActivity(), path, listener);
}

void AudioRecordManager::StopRecording() {
    NYX_LOG("AudioRecordManager.StopRecording");
    Recorder().CallStatic("stopRecording");
}

void AudioRecordManager::PlayRecording(const std::string& path, PlayCallback onPlayFinished) {
    m_OnPlayFinished.Set(std::move(onPlayFinished));
    NYX_LOG("AudioRecordManager.PlayRecording: path = " + path);
    const Java::Object listener = Java::Listener(std::string(RecorderClass) + "$AudioPlayInterface", "onPlayFinish",
                                                 [this] { CallHeld(m_OnPlayFinished); });
    Recorder().CallStatic("playRecording", path, listener);
}

void AudioRecordManager::StopPlaying() {
    NYX_LOG("AudioRecordManager.StopPlaying");
    Recorder().CallStatic("stopPlaying");
}

bool AudioRecordManager::IsRecording() {
    NYX_LOG("AudioRecordManager.IsRecording");
    return Recorder().CallStatic<bool>("isRecording");
}

} // namespace NYX::Utils
