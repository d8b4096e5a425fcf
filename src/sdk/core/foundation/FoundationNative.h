// The native library from which the iOS build reads its device facts. Only that build links it: the Android and
// desktop builds never call these, which is why nothing here is defined.
#pragma once

namespace NYX::FoundationNative {

/// The library's name, as the iOS build links it.
inline constexpr const char* DllName = "zrfoundation";

/// Receives the open identifiers later, as one text of them joined by ",".
using OpenUUIDsIntPtrResponse = void (*)(const char* openUUIDs);

} // namespace NYX::FoundationNative

// A text is a NUL-terminated byte string that the library owns; a null one stands for the empty text.
extern "C" {
const char* CS_ZR_Foundation_LocaleCountryCode();
const char* CS_ZR_Foundation_LocaleLanguageCode();
const char* CS_ZR_Foundation_LocalTimeZoneIdentifier();
const char* CS_ZR_Foundation_OpenUUIDs();
const char* CS_ZR_Foundation_GetNetWorkStates();
/// `response` later receives the identifiers.
bool CS_ZR_Foundation_RequestOpenUUIDs(NYX::FoundationNative::OpenUUIDsIntPtrResponse response);
const char* CS_ZR_Foundation_GetMemorySize();
const char* CS_ZR_Foundation_GetCurrentAppUsedMemory();
const char* CS_ZR_Foundation_GetUnusedMemory();
float CS_ZR_Foundation_GetBattery();
const char* CS_ZR_Foundation_GetBatteryStates();
}
