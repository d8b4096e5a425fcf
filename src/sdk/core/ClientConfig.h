#pragma once

#include "sdk/core/log/Secrets.h"

#include <string>

namespace NYX {

/// The gateway's client configuration, with temporary object-storage credentials. Never store it.
struct ClientConfig {
    std::string S3AK;
    std::string S3SK;
    std::string S3SessionToken;
    /// JSON text.
    std::string Config;

    [[nodiscard]] std::string ToString() const {
        return "s3_ak: " + S3AK + ", s3_sk: " + SecretMask + ", config: " + Config;
    }
};

} // namespace NYX
