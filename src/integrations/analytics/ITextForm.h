#pragma once

#include <string>

namespace KVN {

/// A message that can go to the log service.
class ITextForm {
public:
    virtual ~ITextForm() = default;
    /// The tail of a query: "&name=value" for each field, percent-encoded. Main thread.
    [[nodiscard]] virtual std::string ToString() const = 0;
};

} // namespace KVN
