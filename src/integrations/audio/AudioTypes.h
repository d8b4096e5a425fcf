#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Vendors {
struct AudioCallbackInfo;
}

namespace KVN {

/// What an event's callback is told, and, as flags, what it asks to be told. The numbers are the middleware's.
enum CustomizeAkCallbackType : uint32_t {
    AkEndOfEvent = 0x1,
    AkEndOfDynamicSequenceItem = 0x2,
    AkMarker = 0x4,
    AkDuration = 0x8,
    AkSpeakerVolumeMatrix = 0x10,
    AkStarvation = 0x20,
    AkMusicPlaylistSelect = 0x40,
    AkMusicPlayStarted = 0x80,
    AkMusicSyncBeat = 0x100,
    AkMusicSyncBar = 0x200,
    AkMusicSyncEntry = 0x400,
    AkMusicSyncExit = 0x800,
    AkMusicSyncGrid = 0x1000,
    AkMusicSyncUserCue = 0x2000,
    AkMusicSyncPoint = 0x4000,
    AkMusicSyncAll = 0x7F00,
    AkMidiEvent = 0x10000,
    AkCallbackBits = 0xFFFFF,
    AkEnableGetSourcePlayPosition = 0x100000,
    AkEnableGetMusicPlayPosition = 0x200000,
    AkEnableGetSourceStreamBuffering = 0x400000,
    AkMonitoring = 0x20000000,
    AkAudioInterruption = 0x22000000,
    AkAudioSourceChange = 0x23000000,
    AkBank = 0x40000000,
};

enum class AkWwiseComponent { AkGameObj = 1, AkAudioListener = 2 };

using CustomizeEventCallback = std::function<void(CustomizeAkCallbackType type, const std::string& eventName,
                                                  const std::string& bankName, const Vendors::AudioCallbackInfo& data)>;

/// An entry of the events manifest.
struct EventInfo {
    std::string bankName;
    /// From this distance to the listener on, the event is not played; -1 for one that has no position.
    float maxAttenuation = -1;

    void VisitMembers(auto visit) {
        visit("bankName", bankName);
        visit("maxAttenuation", maxAttenuation);
    }
};

} // namespace KVN
