#pragma once

#include "platform/java/Object.h"

#include <functional>
#include <string>

namespace NYX {

class GoogleAdvertisingId {
public:
    /// Throws JavaException on a device without the library.
    [[nodiscard]] static Java::Class AndroidAdvertisingId();
    /// The callback gets the identifier on the main thread or, when it cannot be asked for, the empty text at once.
    static void LoadAdvertisingId(std::function<void(const std::string&)> callback);
};

} // namespace NYX
