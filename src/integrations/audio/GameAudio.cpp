/*
 * Passes sound calls on to one of two players, with a few checks on the way. Named events, states,
 * parameters and banks go to the static methods of SDKWwiseMgr, and lists of banks are first cut
 * up by ForEachBank. Numbered clips go to the registered service, which the shared state holds and
 * Native fetches; without one, a call does nothing or gives a fixed answer, while a volume change
 * is kept until RegisterNativeService can deliver it.
 */
#include "integrations/audio/GameAudio.h"

#include "base/text/Strings.h"
#include "core/log/D.h"
#include "integrations/audio/SDKWwiseMgr.h"
#include "integrations/hub/SDKHandler.h"
#include "sdk/core/runtime/RunState.h"

#include <array>
#include <cmath>
#include <optional>

namespace Render {
namespace {

using Engine::SceneObject;
using KVN::SDKWwiseMgr;

// Compared whole and with case, and only by the short PlayEvent, which drops a match without
// logging it.
constexpr std::array<std::string_view, 9> BlackListEvents{
    "Play_tasya_attack",       "Play_tasya_attack_2",     "Play_tasya_foot",
    "Play_tasya_skill_attack", "Play_rossi_attack",       "Play_rossi_attack_2",
    "Play_rossi_foot",         "Play_rossi_skill_attack", "Stop_rossi_foot"};

struct VolumeChange {
    bool IsSound;
    float Scale;
};

// PendingVolume is filled only while Native is empty, and is emptied again when a service
// registers.
struct State {
    std::shared_ptr<INativeAudioService> Native;
    std::optional<VolumeChange> PendingVolume;
};

State& GetState() {
    static NYX::RunState<State> s_State;
    return *s_State;
}

/// A copy, so that the service may replace itself during a call.
std::shared_ptr<INativeAudioService> Native() {
    return GetState().Native;
}

// Calls the operation for each piece between separators, empty pieces included. With a comma as
// separator, "A,,B" gives "A", an empty name and "B"; an empty text gives one call with an empty
// name. Jumping past a match keeps matches from overlapping.
void ForEachBank(std::string_view names, std::string_view separator, void (*operation)(const std::string&)) {
    size_t start = 0;
    // An empty separator must skip the loop: it would match at once and never move on. The whole
    // text is then one name.
    for (size_t at = 0; !separator.empty() && at + separator.size() <= names.size();) {
        if (Base::EqualsIgnoreCase(names.substr(at, separator.size()), separator)) {
            operation(std::string(names.substr(start, at - start)));
            start = at += separator.size();
        } else {
            ++at;
        }
    }
    operation(std::string(names.substr(start)));
}

} // namespace

void GameAudio::SwitchAkAudioListener(SceneObject* obj) {
    SDKWwiseMgr::SwitchAkAudioListener(obj);
}

void GameAudio::PlayEvent(const std::string& eventName, SceneObject* obj) {
    if (std::ranges::count(BlackListEvents, eventName) == 0) {
        // With no callback, the end that is asked for here reaches nobody. Since mustPlay is
        // false, a muted sound volume still stops the event.
        PlayEvent(eventName, obj, nullptr, KVN::AkEndOfEvent, false);
    }
}

void GameAudio::PlayEvent(const std::string& eventName, SceneObject* obj, KVN::CustomizeEventCallback cb,
                          uint32_t flags, bool mustPlay) {
    SDKWwiseMgr::PlayEvent(eventName, obj, std::move(cb), flags, mustPlay);
}

void GameAudio::StopEvent(const std::string& eventName, SceneObject* obj) {
    SDKWwiseMgr::StopEvent(eventName, obj);
}

void GameAudio::StopAll(SceneObject* obj) {
    SDKWwiseMgr::StopAll(obj);
}

void GameAudio::SetMusicVolume(int value) {
    KVN_LOG("[GameAudio] SetMusicVolume: {0}", value);
    SDKWwiseMgr::SetMusicVolume(value);
}

void GameAudio::SetSoundVolume(int value) {
    KVN_LOG("[GameAudio] SetSoundVolume: {0}", value);
    SDKWwiseMgr::SetSoundVolume(value);
}

void GameAudio::SetState(const std::string& group, const std::string& value) {
    // Both keys are written before the change, so that a crash during it is reported with the new
    // group and value.
    KVN::SDKHandler::SetFirebaseCrashlyticsCustomKey("wwise_state_group", group);
    KVN::SDKHandler::SetFirebaseCrashlyticsCustomKey("wwise_state", value);
    SDKWwiseMgr::SetState(group, value);
}

void GameAudio::SetRTPCValue(const std::string& name, float value, SceneObject* obj) {
    // True for either infinity, so neither reaches the middleware.
    if (std::isinf(value)) {
        KVN::D::Error("Infinity rtpc value");
        return;
    }
    SDKWwiseMgr::SetRTPCValue(name, value, obj);
}

void GameAudio::SetDontFreeMemoryBank(const std::string& names, bool addOrRemove, const std::string& seperator) {
    addOrRemove ? PinBanks(names, seperator) : UnpinBanks(names, seperator);
}

void GameAudio::LoadBankByManual(const std::string& bankNameList, bool addOrRemove, const std::string& seperator) {
    addOrRemove ? LoadBanks(bankNameList, seperator) : UnloadBanks(bankNameList, seperator);
}

void GameAudio::PinBanks(const std::string& names, const std::string& seperator) {
    ForEachBank(names, seperator, &SDKWwiseMgr::PinBank);
}

void GameAudio::UnpinBanks(const std::string& names, const std::string& seperator) {
    ForEachBank(names, seperator, &SDKWwiseMgr::UnpinBank);
}

void GameAudio::LoadBanks(const std::string& names, const std::string& seperator) {
    ForEachBank(names, seperator, &SDKWwiseMgr::LoadBank);
}

void GameAudio::UnloadBanks(const std::string& names, const std::string& seperator) {
    ForEachBank(names, seperator, &SDKWwiseMgr::UnloadBank);
}

void GameAudio::RegisterNativeService(std::shared_ptr<INativeAudioService> svc) {
    // The new service has to be in place first, since OnValidate looks it up. The exchange empties
    // the slot before the replay, so registering null while a change is pending lets OnValidate
    // put that change back.
    GetState().Native = std::move(svc);
    if (const auto pending = std::exchange(GetState().PendingVolume, std::nullopt)) {
        OnValidate(pending->IsSound, pending->Scale);
    }
}

void GameAudio::OnValidate(bool isSound, float scaleFactor) {
    if (const auto native = Native()) {
        native->OnVolumeChange(isSound, scaleFactor);
    } else {
        // One slot serves both kinds: a change with isSound false followed by one with isSound
        // true leaves only the second waiting.
        GetState().PendingVolume = VolumeChange{isSound, scaleFactor};
    }
}

int GameAudio::PlayAudio(int id, Engine::Transform* node) {
    const auto native = Native();
    // Without a service the answer is 0 in place of a handle.
    return native ? native->Play(id, node) : 0;
}

void GameAudio::PauseAudio(int id, bool pause) {
    if (const auto native = Native()) {
        native->Pause(id, pause);
    }
}

void GameAudio::StopAudioChannel(AudioChannelType channelType) {
    if (const auto native = Native()) {
        native->StopChannel(channelType);
    }
}

void GameAudio::StopAudio(int audioId) {
    if (const auto native = Native()) {
        native->Stop(audioId);
    }
}

void GameAudio::StopAudio(Engine::Transform* node) {
    if (const auto native = Native()) {
        native->Stop(node);
    }
}

void GameAudio::StopAll() {
    if (const auto native = Native()) {
        native->StopAll();
    }
}

void GameAudio::SetAudioProxy(std::shared_ptr<IAudioProxy> proxy) {
    if (const auto native = Native()) {
        native->SetAudioProxy(std::move(proxy));
    }
}

float GameAudio::GetMusicSetting() {
    const auto native = Native();
    // Without a service the level reads 1 while GetIsMusicOpen reads false; the sound pair answers
    // the same way.
    return native ? native->GetMusicSetting() : 1;
}

bool GameAudio::GetIsMusicOpen() {
    const auto native = Native();
    return native && native->GetIsMusicOpen();
}

float GameAudio::GetSoundSetting() {
    const auto native = Native();
    return native ? native->GetSoundSetting() : 1;
}

bool GameAudio::GetIsSoundOpen() {
    const auto native = Native();
    return native && native->GetIsSoundOpen();
}

} // namespace Render
