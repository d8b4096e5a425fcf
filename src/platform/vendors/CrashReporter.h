#pragma once

#include <string_view>

namespace Vendors {

/// The crash-report SDK.
class CrashReporter {
public:
    virtual ~CrashReporter() = default;

    virtual void SetDebugMode(bool enabled) = 0;
    virtual void Init(std::string_view appId) = 0;
    /// From now on, exceptions that nobody catches are reported.
    virtual void EnableExceptionHandler() = 0;
    /// Later reports carry these.
    virtual void SetUserId(std::string_view userId) = 0;
    virtual void SetScene(int sceneId) = 0;
};

} // namespace Vendors
