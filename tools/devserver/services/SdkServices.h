#pragma once

#include "base/Value.h"
#include "devserver/Server.h"

#include <memory>
#include <string>
#include <vector>

namespace DevServer {

/// What the platform SDK needs before any account exists: the name service with its switches, the CDN probe, the
/// collector and a store for day logs. Any thread; the routes outlive this object.
///
/// Every service that is asked for is located at "/" and its key on this same server, such as "/gateway2".
class SdkServices {
public:
    /// The collector refuses what is not signed with `logSecretKey`. Day logs are also saved in `logFolder`, if given.
    SdkServices(Server& server, std::string logSecretKey, std::string logFolder = {});

    void SetSwitch(std::string key, Base::Value value);
    /// Has the name service place a service at another server, such as "cproxy" at "wss://127.0.0.1:7666".
    void Relocate(std::string key, const std::string& url);
    /// Asks, through the switches, for the log of a day written as yyyyMMdd.
    void RequestDayLog(const std::string& id, const std::string& date);

    // What has been accepted, oldest first. Only the latest are kept.
    [[nodiscard]] Base::ValueList Reports() const;
    [[nodiscard]] Base::ValueList KeySteps() const;
    [[nodiscard]] Base::ValueList Statistics() const;
    /// The unpacked file; empty until it has arrived.
    [[nodiscard]] std::string DayLog(const std::string& id) const;

private:
    struct State;
    std::shared_ptr<State> m_State;
};

} // namespace DevServer
