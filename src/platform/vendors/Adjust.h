#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Vendors {

/// The attribution SDK. It calls back on threads of its own.
class Adjust {
public:
    enum class Environment { Sandbox, Production };
    enum class LogLevel { Verbose, Suppress };

    /// Where the installation came from; what is not known is empty.
    struct Attribution {
        std::string Network;
        std::string Adgroup;
        std::string Campaign;
        std::string Creative;
        std::string ClickLabel;
        std::string TrackerName;
        std::string TrackerToken;
    };

    struct Config {
        std::string AppToken;
        Environment Env = Environment::Production;
        bool AllowSuppressLogLevel = false;
        LogLevel Level = LogLevel::Verbose;
        bool SendInBackground = false;
        std::function<void(const Attribution&)> OnAttributionChanged;
        /// For the install referrer; empty for none.
        std::string FacebookAppId;
    };

    struct Event {
        std::string Token;
        std::optional<double> Revenue;
        std::string Currency;
        std::vector<std::pair<std::string, std::string>> CallbackParameters;
    };

    virtual ~Adjust() = default;

    virtual void Init(Config config) = 0;
    virtual void GetAdid(std::function<void(const std::string&)> callback) = 0;
    virtual void TrackEvent(const Event& event) = 0;
    virtual void AddGlobalCallbackParameter(const std::string& key, const std::string& value) = 0;
    virtual void OnPause() = 0;
    virtual void OnResume() = 0;
};

} // namespace Vendors
