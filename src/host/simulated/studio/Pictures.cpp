/*
 * Stands in for the profile picture picker, the album and the gallery saver. The picker combines
 * the answer set beforehand with a picture, drawn to the settings if none is given, and reports it
 * at once or when a held pick is answered. Saving runs on a worker and keeps the file's bytes in
 * memory if they are a picture, while opening an album is only noted down. The setters and getters
 * at the end work on the same Pictures record, under its mutex except for the held picks.
 */
#include "host/simulated/studio/Pictures.h"

#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "base/text/Strings.h"
#include "host/simulated/DeviceState.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/HeldAnswers.h"
#include "host/simulated/java/StandIn.h"
#include "platform/java/Peer.h"

#include <algorithm>
#include <functional>
#include <mutex>

#include <stb_image.h>
#include <stb_image_write.h>

namespace Simulated {
namespace {

using Java::Object;

constexpr const char* ProfileActivityClass = "com.nyx.sdk.fileserver.profile.ProfileActivity";
constexpr const char* PictureBytesClass = "com.nyx.sdk.fileserver.profile.PictureBytes";
constexpr const char* AlbumClass = "com.nyx.sdk.album.Album";
constexpr const char* FileHandlerClass = "com.nyx.sdk.album.FileHandler";
constexpr int DefaultSide = 128;
constexpr uint32_t PickedColour = 0x2E86C1FF;

// The mutex guards the plain fields. Picks is used without it, here and in the functions that
// hold, count and answer picks.
struct Pictures {
    std::mutex Mutex;
    PickerAnswer Answer;
    Object Listener;
    std::string Settings;
    std::vector<GalleryPicture> Gallery;
    std::optional<std::string> GalleryFailure;
    std::vector<AlbumRequest> Albums;
    /// The answers of openings that wait for the player, each to the listener its opening had.
    HeldAnswers<std::function<void()>> Picks;
};

Pictures& ThePictures() {
    static DeviceState<Pictures> s_Pictures;
    return *s_Pictures;
}

/// The side and type that the picker's settings ask for.
std::pair<int, std::string> Shape(const std::string& settings) {
    // Set before parsing, so whatever the settings lack or have in another type keeps its default.
    int side = DefaultSide;
    std::string mime = "image/jpeg";
    try {
        const Base::Value json = Base::Json::Parse(settings);
        const Base::Value* tailor = json.IsMap() ? json.Find("tailor") : nullptr;
        if (const Base::Value* width = tailor && tailor->IsMap() ? tailor->Find("width") : nullptr;
            width && width->IsInt()) {
            // The width alone sets the side, since the picture is square. The clamp avoids an
            // empty or huge picture: 0 gives 1 and 5000 gives 4096.
            side = static_cast<int>(std::clamp<int64_t>(width->AsInt(), 1, 4096));
        }
        if (const Base::Value* type = json.IsMap() ? json.Find("mime") : nullptr; type && type->IsText()) {
            mime = type->AsText();
        }
    } catch (const std::exception&) {
        // Settings the picker cannot read leave its own defaults.
    }
    return {side, mime};
}

void FetchProfile(const Object& activity, const std::string& settings) {
    PickerAnswer answer;
    Object listener;
    {
        // Copies what this opening needs and lets go of the mutex before the picture is drawn and
        // the listener told. The settings are noted first, so LastPickerSettings also knows an
        // opening that fails for want of an activity.
        const std::lock_guard lock(ThePictures().Mutex);
        ThePictures().Settings = settings;
        answer = ThePictures().Answer;
        listener = ThePictures().Listener;
    }
    // Overrides whatever answer was set, and without bytes, so the listener gets code 3 and a null
    // object.
    if (!activity) {
        answer = {.Code = 3, .Message = "no activity", .Picture = std::nullopt, .WithBytes = false};
    }
    Object bytes;
    if (answer.WithBytes) {
        const auto [side, mime] = Shape(settings);
        const std::shared_ptr<Instance> holder = Define(PictureBytesClass).Make();
        // A picture given with the answer is passed on as it is, whatever side and type the
        // settings ask for.
        holder->SetField("Buffer", answer.Picture ? *answer.Picture : MakePicture(side, PickedColour, mime));
        bytes = holder;
    }
    // Captures the listener and the finished answer by value. A held pick therefore still goes to
    // the listener it was opened with, even if another listener or answer has been set since.
    const std::function<void()> pick = [listener, answer, bytes] {
        Notify(listener, "LocalImageCallBack", answer.Code, answer.Message, bytes);
    };
    // Keep returns false when it has not taken the pick, and then the answer is due right away.
    if (!ThePictures().Picks.Keep(pick)) {
        pick();
    }
}

void SaveToGallery(const std::string& path, const Object& listener) {
    DeviceThreads::PostToWorker([path, listener] {
        std::optional<std::string> failure;
        {
            const std::lock_guard lock(ThePictures().Mutex);
            // Read when the worker runs, not when the save was asked for. A set failure skips both
            // the reading and the picture check, so the path need not exist.
            failure = ThePictures().GalleryFailure;
        }
        Base::Bytes content;
        if (!failure) {
            try {
                content = Base::File::ReadBytes(path);
            } catch (const std::exception&) {
                failure = "no file at " + path;
            }
        }
        int width = 0;
        int height = 0;
        int channels = 0;
        // Only the header is examined to tell a picture from other data; the sizes it yields are
        // not used.
        if (!failure &&
            !stbi_info_from_memory(content.data(), static_cast<int>(content.size()), &width, &height, &channels)) {
            failure = "not a picture";
        }
        if (failure) {
            Notify(listener, "onSaveImage2Gallery", false, *failure);
            return;
        }
        {
            // The picture is stored before the listener is told, so a listener that asks for the
            // gallery finds it there. The lock ends with this block, because GalleryPictures takes
            // the same mutex.
            const std::lock_guard lock(ThePictures().Mutex);
            ThePictures().Gallery.push_back({Base::Path::FileName(path), std::move(content)});
        }
        Notify(listener, "onSaveImage2Gallery", true, std::string("saved"));
    });
}

// Nothing is reported back to the named object and method from here; AlbumRequests returns the
// noted openings in order.
void OpenAlbum(const std::string& objectName, const std::string& methodName, bool compressed) {
    const std::lock_guard lock(ThePictures().Mutex);
    ThePictures().Albums.push_back({objectName, methodName, compressed});
}

} // namespace

void InstallPictures() {
    // The activity is looked up once, when this runs, so one registered later does not show up in
    // this field.
    Define(GameActivityClass).StaticField("currentActivity", Java::ToValue(Object(Java::Registry::Activity())));
    Define(PictureBytesClass).Field("Buffer", Base::Value());
    Define(ProfileActivityClass)
        .Static("setProfileInterface",
                [](const Object& listener) {
                    const std::lock_guard lock(ThePictures().Mutex);
                    ThePictures().Listener = listener;
                })
        .Static("FetchProfile", &FetchProfile);
    Define(AlbumClass)
        .Static("OpenAlbum",
                [](const std::string& object, const std::string& method) { OpenAlbum(object, method, true); })
        .Static("OpenAlbumWithoutCompress",
                [](const std::string& object, const std::string& method) { OpenAlbum(object, method, false); });
    Define(FileHandlerClass).Static("saveImage2Album", &SaveToGallery);
}

void SetPickerAnswer(PickerAnswer answer) {
    const std::lock_guard lock(ThePictures().Mutex);
    ThePictures().Answer = std::move(answer);
}

void HoldPicks(bool hold) {
    ThePictures().Picks.Hold(hold);
}

size_t HeldPicks() {
    return ThePictures().Picks.Count();
}

// Runs the stored function, which notifies the listener its opening had.
bool AnswerOldestPick() {
    return ThePictures().Picks.AnswerOldest([](const std::function<void()>& pick) { pick(); });
}

std::string LastPickerSettings() {
    const std::lock_guard lock(ThePictures().Mutex);
    return ThePictures().Settings;
}

// Draws a square with diagonal stripes and encodes it. The side must be positive, which Shape's
// clamp ensures for the picker.
Base::Bytes MakePicture(int side, uint32_t rgba, const std::string& mime) {
    constexpr int Channels = 4;
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * static_cast<size_t>(side) * Channels);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Stripes 4 wide in every 16 along the diagonal: at x 10, y 7 the sum 17 leaves 1,
            // which is in a stripe, while x 4, y 0 leaves 4, which is not.
            const bool band = (x + y) % 16 < 4;
            uint8_t* pixel =
                &pixels[(static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)) * Channels];
            for (int channel = 0; channel < Channels; ++channel) {
                // Takes the bytes from the top down: channel 0 shifts by 24 for red, channel 3 by
                // 0 for alpha. Inside a stripe the colours are inverted, so red 0x2E (46) becomes
                // 209, but alpha is kept.
                const auto value = static_cast<uint8_t>(rgba >> (24 - 8 * channel));
                pixel[channel] = band && channel != 3 ? static_cast<uint8_t>(255 - value) : value;
            }
        }
    }
    Base::Bytes encoded;
    // The encoder may deliver its output in several pieces, so each call appends. It has no
    // captures, as it must convert to a plain function pointer, and reaches the buffer through the
    // context.
    stbi_write_func* append = [](void* context, void* data, int size) {
        auto* out = static_cast<Base::Bytes*>(context);
        const auto* bytes = static_cast<const uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    // Any type without "jpeg" in it becomes a PNG, including "image/jpg". The PNG call also needs
    // the length of a row in bytes, side times 4.
    if (Base::Contains(mime, "jpeg")) {
        stbi_write_jpg_to_func(append, &encoded, side, side, Channels, pixels.data(), 90);
    } else {
        stbi_write_png_to_func(append, &encoded, side, side, Channels, pixels.data(), side * Channels);
    }
    return encoded;
}

std::vector<GalleryPicture> GalleryPictures() {
    const std::lock_guard lock(ThePictures().Mutex);
    return ThePictures().Gallery;
}

void SetGalleryFailure(std::optional<std::string> message) {
    const std::lock_guard lock(ThePictures().Mutex);
    ThePictures().GalleryFailure = std::move(message);
}

std::vector<AlbumRequest> AlbumRequests() {
    const std::lock_guard lock(ThePictures().Mutex);
    return ThePictures().Albums;
}

} // namespace Simulated
