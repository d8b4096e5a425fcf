#pragma once

#include "platform/vendors/CloudStream.h"

namespace Simulated {

/// Puts records over real HTTP to the stream service of kvn-devserver, at the settings' ServiceUrl. It knows no
/// region's endpoint: without that address every record is answered with 503.
class CloudStream final : public Vendors::CloudStream {
public:
    /// Names the app's process that sent a record (DeviceThreads::Process), so that a check can tell a send of a
    /// process that has since ended from the next start's send of the same record.
    static constexpr const char* ProcessHeader = "X-Device-Process";

    [[nodiscard]] std::shared_ptr<Client> CreateClient(const Settings& settings) override;
};

} // namespace Simulated
