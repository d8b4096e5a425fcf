#pragma once

#include "base/Value.h"
#include "sdk/core/records/Platform.h"

#include <string_view>

namespace NYX {

/// Calls operations of login proxies that a build may lack, by their reflected names.
class ReflectionUtils {
public:
    [[nodiscard]] static const ReflectionUtils& Instance();
    [[nodiscard]] static const ReflectionUtils& GetInstance() { return Instance(); }

    /// The operation's result. Null when there is no such class or public operation, and, logged, on any failure.
    /// A static operation ignores `proxy`.
    Base::Value ExecuteReflection(const Base::AnyObject& proxy, std::string_view className, std::string_view funcName,
                                  const Base::ValueList& param = {}) const;

    /// On the proxy registered for the platform.
    template <class Proxy>
    Base::Value ExecuteReflection(const Base::OrderedMap<Login::Platform, std::shared_ptr<Proxy>>& proxies,
                                  Login::Platform platform, std::string_view className, std::string_view funcName,
                                  const Base::ValueList& param = {}) const {
        const std::shared_ptr<Proxy>* proxy = proxies.Find(platform);
        return ExecuteReflection(proxy ? Base::AnyObject(*proxy) : Base::AnyObject(), className, funcName, param);
    }
};

} // namespace NYX
