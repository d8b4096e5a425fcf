#pragma once

#include "platform/vendors/CloudStream.h"

namespace Simulated {

/// Puts records over real HTTP to the stream service of kvn-devserver, at the settings' ServiceUrl. It knows no
/// region's endpoint: without that address every record is answered with 503.
class CloudStream final : public Vendors::CloudStream {
public:
    [[nodiscard]] std::shared_ptr<Client> CreateClient(const Settings& settings) override;
};

} // namespace Simulated
