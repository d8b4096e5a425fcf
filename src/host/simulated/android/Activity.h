#pragma once

#include "platform/java/Object.h"

namespace Simulated {

/// The class of the current activity, which is also the application context. Add methods with Define(ActivityClass).
inline constexpr std::string_view ActivityClass = "android.app.Activity";

void InstallActivity();

/// Sets what "getSystemService" answers for a name; it answers null for any other.
void SetSystemService(std::string name, Java::Object service);

} // namespace Simulated
