// The studio's picture classes on the device: the profile picker, which lets the player pick a picture, crops it to
// the settings' width and hands its bytes back; the album, which hands a picked picture to a receiver of the game; and
// the gallery writer. They answer on the device's UI thread, as the real ones answer on threads of their own.
#pragma once

#include "base/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Simulated {

/// The class of the game's main activity, whose static "currentActivity" is the current activity.
inline constexpr const char* GameActivityClass = "com.kvn.android.GameActivity";

void InstallPictures();

/// What the picker answers from now on. By default the player picks a picture (code 1), which comes back encoded
/// as the settings' type asks, square at the settings' width.
struct PickerAnswer {
    int Code = 1;
    std::optional<std::string> Message = "pick success";
    /// The bytes handed back instead of the picture; an empty array is handed as it is.
    std::optional<Base::Bytes> Picture;
    /// False hands back no bytes object at all.
    bool WithBytes = true;
};
void SetPickerAnswer(PickerAnswer answer);
/// While held, the picker keeps the answer of each opening, as while the player takes their time in it, until
/// `AnswerOldestPick` gives it to the listener of that opening.
void HoldPicks(bool hold);
/// The openings whose answers the picker holds.
[[nodiscard]] size_t HeldPicks();
/// Gives the oldest held answer; false when none is held.
bool AnswerOldestPick();
/// The file settings of the picker's last opening, as the JSON text it was given; empty before one.
[[nodiscard]] std::string LastPickerSettings();

/// A square picture of one colour with a band across it, as PNG or, for a type holding "jpeg", as JPEG.
[[nodiscard]] Base::Bytes MakePicture(int side, uint32_t rgba, const std::string& mime = "image/png");

/// A picture saved into the gallery: the file name it came under and its bytes.
struct GalleryPicture {
    std::string Name;
    Base::Bytes Content;
};
[[nodiscard]] std::vector<GalleryPicture> GalleryPictures();
/// While set, saves fail with this message.
void SetGalleryFailure(std::optional<std::string> message);

struct AlbumRequest {
    std::string ObjectName;
    std::string MethodName;
    bool Compressed = true;
};
[[nodiscard]] std::vector<AlbumRequest> AlbumRequests();

} // namespace Simulated
