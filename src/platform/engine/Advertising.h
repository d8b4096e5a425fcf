#pragma once

#include <functional>
#include <string>

namespace Engine {

struct AdvertisingAnswer {
    std::string Identifier;
    bool TrackingEnabled = false;
    std::string Error;
};

/// The device's advertising identifier. Any thread.
class Advertising {
public:
    using Callback = std::function<void(const AdvertisingAnswer&)>;
    /// Starts a request, to be answered once from any thread, or refuses with false.
    using Source = std::function<bool(Callback)>;

    /// The host's side. Without a source every request is refused.
    static void SetSource(Source source);

    /// False when the device refuses. Otherwise the answer comes in a later frame, on the main thread, or never.
    [[nodiscard]] static bool RequestIdentifier(Callback callback);
};

} // namespace Engine
