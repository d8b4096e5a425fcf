#pragma once

#include "base/Value.h"
#include "base/async/Task.h"

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Vendors {

enum class DependencyStatus { Available, UnavailableDisabled, UnavailableUpdateRequired, UnavailableOther };
[[nodiscard]] std::string_view ToString(DependencyStatus status) noexcept;

enum class ConsentType { AdStorage, AnalyticsStorage, AdUserData, AdPersonalization };

struct FirebaseApp {
    std::string Name;
};

/// Firebase's dependency check and analytics. Its tasks end on any thread.
class Firebase {
public:
    virtual ~Firebase() = default;

    /// One at a time.
    [[nodiscard]] virtual Base::Task<DependencyStatus> CheckDependencies() = 0;
    /// Only after a check has answered Available.
    [[nodiscard]] virtual std::shared_ptr<const FirebaseApp> DefaultApp() = 0;

    /// Each parameter is a text or a double.
    virtual void LogEvent(const std::string& name, const Base::ValueMap& parameters) = 0;
    virtual void SetConsent(const std::map<ConsentType, bool>& granted) = 0;
    [[nodiscard]] virtual Base::Task<std::string> GetAppInstanceId() = 0;
};

/// Firebase's crash reports, which may be used before the dependency check.
class Crashlytics {
public:
    virtual ~Crashlytics() = default;

    virtual void SetUserId(const std::string& userId) = 0;
    virtual void SetCustomKey(const std::string& key, const std::string& value) = 0;
    virtual void Log(const std::string& message) = 0;
    /// Records it as non-fatal.
    virtual void LogException(const std::exception& error) = 0;
};

} // namespace Vendors
