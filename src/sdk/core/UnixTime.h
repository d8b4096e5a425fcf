#pragma once

#include "base/time/DateTime.h"

#include <cstdint>

/// The SDK's helper operations, grouped in headers by job.
namespace NYX::CommonUtil {

/// Now, in Unix milliseconds (UTC), as the engine's clock tells it.
[[nodiscard]] int64_t CurrentTimeMillis();
/// The milliseconds between the Unix epoch and `dateTime` taken as UTC, truncated.
[[nodiscard]] int64_t ToUnixMillis(Base::DateTime dateTime);

} // namespace NYX::CommonUtil
