#include "core/device/AndroidUtility.h"

#include "core/log/D.h"

namespace KVN::Android {
namespace {

template <class Result, class... Args>
Result Call(std::string_view method, const Args&... arguments) {
    return Java::Class("com.kvn.android.AndroidUtility").CallStatic<Result>(method, arguments...);
}

template <class Result>
Result CallOrLog(std::string_view method, std::string_view failure) {
    try {
        return Call<Result>(method);
    } catch (const std::exception& error) {
        D::Error(failure, error.what());
        return {};
    }
}

/// Strict mode is only a debugging aid, so failures are silent. It needs a running activity.
template <class Result, class... Args>
Result CallStrictMode(std::string_view method, const Args&... arguments) {
    try {
        [[maybe_unused]] const Java::Object activity = Java::CurrentActivity();
        return Call<Result>(method, arguments...);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

std::string AndroidUtility::GetBaseBandVersion() {
    return CallOrLog<std::string>("getBaseBandVersion", "Failed to get base band version: {0}");
}

bool AndroidUtility::IsEmulator() {
    return CallOrLog<bool>("isEmulator", "Failed to invoke isEmulator: {0}");
}

Java::Object AndroidUtility::GetCurrentActivity() {
    return Java::CurrentActivity();
}

std::optional<std::string> AndroidUtility::GetStringFromMetaData(std::string_view key) {
    return Call<std::optional<std::string>>("getStringFromMetaData", GetCurrentActivity(), key);
}

int AndroidUtility::GetIntFromMetaData(std::string_view key) {
    return Call<int>("getIntFromMetaData", GetCurrentActivity(), key);
}

bool AndroidUtility::OpenStrictMode(bool log) {
    return CallStrictMode<bool>("openStrictMode", log);
}

std::optional<std::string> AndroidUtility::PollStrictExceptionLog() {
    return CallStrictMode<std::optional<std::string>>("pollViolationLog");
}

} // namespace KVN::Android
