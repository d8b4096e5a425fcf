#pragma once

#include "base/Value.h"

#include <functional>
#include <string>

namespace Vendors {

/// The Facebook SDK. Main thread, as are its callbacks.
class Facebook {
public:
    struct Link {
        std::string Url;
        std::string Title;
        std::string Description;
    };

    struct ShareResult {
        std::string PostId;
        bool Cancelled = false;
        /// Empty unless the share failed.
        std::string Error;
    };

    virtual ~Facebook() = default;

    /// The apps in the SDK's settings, of which Init starts the selected one.
    [[nodiscard]] virtual int AppCount() const = 0;
    [[nodiscard]] virtual int SelectedAppIndex() const = 0;
    virtual void SetSelectedAppIndex(int index) = 0;

    virtual void Init(std::function<void()> onInit) = 0;
    [[nodiscard]] virtual bool IsInitialized() const = 0;
    /// Empty before Init.
    [[nodiscard]] virtual std::string AppId() const = 0;
    [[nodiscard]] virtual std::string GraphApiVersion() const = 0;

    virtual void ActivateApp() = 0;
    virtual void LogAppEvent(const std::string& name, const Base::ValueMap& parameters) = 0;
    virtual void LogPurchase(float amount, const std::string& currency, const Base::ValueMap& parameters) = 0;
    virtual void ShareLink(const Link& link, std::function<void(const ShareResult&)> onResult) = 0;
};

} // namespace Vendors
