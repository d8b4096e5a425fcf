#pragma once

#include "base/Value.h"
#include "base/async/Task.h"
#include "base/text/Format.h"

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The SDK's log lines: `NYX_LOG("code={0}", code)`, or `NYX_LOG("path is " + path)` for a text that stands as it is.
/// Nothing is evaluated while logging is off.
#define NYX_LOG(...) NYX_LOG_WITH(Log, __VA_ARGS__)
#define NYX_WARNING(...) NYX_LOG_WITH(LogWarning, __VA_ARGS__)
#define NYX_ERROR(...) NYX_LOG_WITH(LogError, __VA_ARGS__)

#define NYX_LOG_WITH(method, ...)                                                                                      \
    do {                                                                                                               \
        if (const ::NYX::LogUtil* nyxLogger = ::NYX::LogUtil::I()) {                                                   \
            nyxLogger->method(::NYX::Detail::LogText(__VA_ARGS__));                                                    \
        }                                                                                                              \
    } while (false)

namespace NYX {

enum class Loglevels { All, Information, Warning, Error, Exception, None };

/// The server's request for one day's log file.
struct UploadLogCacheData {
    std::string ID;
    /// "yyyyMMdd".
    std::string Date;
    std::optional<std::string> UploadURL;
};

/// The SDK's logger, with one switch for the engine's console and one for the day files of LogCache. Every line passes
/// through MaskSecrets. Any thread.
class LogUtil {
public:
    static constexpr std::string_view Tag = "[sdknyx]";
    static constexpr std::string_view SocketTag = "[socket]";

    /// Null while both switches are off.
    [[nodiscard]] static const LogUtil* I() noexcept {
        static constexpr LogUtil Logger;
        return GetLogEnable() ? &Logger : nullptr;
    }

    /// The tag shows on the console only.
    void Log(std::string_view message, std::string_view tag = {}) const;
    /// To the console only, whichever switch is on; nothing without arguments.
    void Log(std::string_view format, const Base::ValueList& args) const;
    /// To the console only.
    void LogSocket(std::string_view message) const;
    void LogWarning(std::string_view message) const;
    /// A warning on the console; in the file, an error with the call stack.
    void LogError(std::string_view message) const;
    /// Does nothing, whatever the condition.
    void Assert(bool /*condition*/, std::string_view /*message*/ = {}) const {}

    static void SetInternalLogEnable(bool enable);
    static void SetCollectLogEnable(bool enable);
    [[nodiscard]] static bool GetInternalLogEnable() noexcept { return s_EnableInternalLog; }
    [[nodiscard]] static bool GetCollectLogEnable() noexcept { return s_EnableCollectLog; }
    [[nodiscard]] static bool GetLogEnable() noexcept { return GetInternalLogEnable() || GetCollectLogEnable(); }

    /// A line of the day file.
    [[nodiscard]] static std::string GetLogString(Loglevels loglevels, std::string_view tag, std::string_view content);

    /// These two reach the SDK's Java library, and do nothing on a device without it.
    static void NativeLogSetEnable(bool enable);
    /// Has the library's own lines written to this log.
    static void AddNativeLog();

    /// Serves the server's requests for day files in turn; one that throws ends the run of them. Main thread.
    static Base::Task<> UploadLogCache(std::vector<UploadLogCacheData> uploadData);
    /// A request is served once per device, and counts as served only when the store has taken the file.
    static Base::Task<> UploadLogCache(UploadLogCacheData data);
    /// Sends the file with an HTTP PUT.
    static Base::Task<bool> UploadToOssAsync(std::string url, std::string filePath);

private:
    constexpr LogUtil() = default;

    static inline std::atomic<bool> s_EnableInternalLog = false;
    static inline std::atomic<bool> s_EnableCollectLog = false;
};

namespace Detail {

template <class... Args>
auto LogText(std::string_view text, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return text;
    } else {
        return Base::Format(text, args...);
    }
}

} // namespace Detail
} // namespace NYX
