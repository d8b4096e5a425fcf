#pragma once

#include <functional>
#include <string>

namespace NYX {

/// Makes the device's persistent identifier, and keeps it and its ingredients in the preferences. Main thread.
class ZROpenUDID {
public:
    /// GlobalUtil::sUdidStatus holds the current one's name.
    enum class UdidStatus { Undo, Doing, Finish };

    /// Gathers the ingredients. `callback` hears whether an advertising identifier is stored. It may hear twice: false
    /// when the device has been silent for about three seconds, and again when the device answers after all.
    static void Init(bool useAndroidID, std::function<void(bool)> callback = {});
    /// Made on first use from what is known by then, and never changed. With the throw switch on, making it before
    /// Init has finished throws.
    [[nodiscard]] static std::string GetUDID();
    static void SetUdidExceptionEnable(bool enable);

    [[nodiscard]] static std::string GetAndroidID();
    [[nodiscard]] static std::string GetGUID();
    /// The advertising identifier that Init found, and the one that Foundation's request did; empty until then.
    [[nodiscard]] static std::string GetADID();
    [[nodiscard]] static std::string GetGAID();
    [[nodiscard]] static std::string GetDeviceUniqueIdentifier();
};

} // namespace NYX
