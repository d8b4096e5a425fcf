#pragma once

#include "platform/java/Object.h"

#include <functional>
#include <string>

namespace NYX::Utils {

enum class AnimMediaType { Video, GifImage };

struct AnimStatus {
    enum class StatusEnum { Error = -1, Loading, Ready, Playing, Paused };

    /// A number that names no status is Error.
    explicit constexpr AnimStatus(int status) noexcept
        : Status(status >= 0 && status <= static_cast<int>(StatusEnum::Paused) ? StatusEnum(status)
                                                                               : StatusEnum::Error) {}
    explicit constexpr AnimStatus(StatusEnum status) noexcept : Status(status) {}

    StatusEnum Status;
};

/// The native animation that covers the screen while the engine boots. Failures are logged, not thrown.
class LoadingAnimManager {
public:
    using AnimStatusResponse = std::function<void(AnimStatus)>;

    /// Throws on a device without the library. Any thread.
    [[nodiscard]] static Java::Object GetAnimManagerInstance();

    // These four take effect on Android's UI thread, after they have returned.
    static void InjectAnimView();
    static void PlayAnim();
    static void UpdateLoadingMediaConfig(const std::string& mediaPath);
    static void RemoveAnimView();

    [[nodiscard]] static AnimStatus GetAnimStatusSync();
    /// Answers on the main thread: at once with Error when the device cannot be asked.
    static void AnimStatusChangeEvent(const AnimStatusResponse& response);
};

} // namespace NYX::Utils
