#pragma once

#include <cstdint>

namespace NYX {

/// The file service's share of the application's parameters.
struct FileServerConfig {
    /// In seconds.
    int64_t AvatarExpireDuration = -1;
};

} // namespace NYX
