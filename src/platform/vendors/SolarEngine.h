#pragma once

#include <string>

namespace Vendors {

/// The mainland analytics SDK. Nothing given to it is forwarded to other services.
class SolarEngine {
public:
    struct Config {
        bool DebugModel = false;
        bool LogEnabled = false;
    };

    /// One that has been paid.
    struct Purchase {
        std::string ProductName;
        std::string ProductId;
        int ProductCount = 0;
        std::string CurrencyType;
        std::string OrderId;
        std::string PayType;
        double PayAmount = 0;
    };

    virtual ~SolarEngine() = default;

    virtual void PreInit(const std::string& appKey) = 0;
    virtual void Init(const std::string& appKey, const Config& config) = 0;
    virtual void TrackRegister(const std::string& checkId) = 0;
    virtual void TrackPurchase(const Purchase& purchase) = 0;
};

} // namespace Vendors
