#pragma once

#include "base/Value.h"

#include <string>
#include <string_view>

namespace Simulated {

inline constexpr std::string_view FrameworkUtilityClass = "com.kvn.android.AndroidUtility";

void InstallFrameworkUtility();

/// An entry of the application's manifest: a text or an integer. One that is missing reads as null, or 0.
void SetMetaData(std::string key, Base::Value value);
/// Kept for polling, if strict mode has been opened with its log.
void ReportStrictModeViolation(std::string text);

} // namespace Simulated
