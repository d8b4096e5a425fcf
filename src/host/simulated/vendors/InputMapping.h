#pragma once

#include "platform/vendors/InputMapping.h"

#include <optional>
#include <utility>

namespace Simulated {

/// Main thread only.
class InputMapping final : public Vendors::InputMapping {
public:
    void SetProvider(Provider provider) override { m_Provider = std::move(provider); }
    void ClearProvider() override { m_Provider = nullptr; }

    /// What the store would list now.
    [[nodiscard]] std::optional<Map> Request() const { return m_Provider ? std::optional(m_Provider()) : std::nullopt; }

private:
    Provider m_Provider;
};

} // namespace Simulated
