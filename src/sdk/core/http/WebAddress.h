#pragma once

#include "base/Exception.h"
#include "base/codec/Url.h"

#include <string>

namespace NYX {

/// Answers the URL, or throws FormatException unless it is an absolute HTTP one. The engine's client would take any
/// other text for a local path.
inline std::string RequireWebAddress(std::string url) {
    const auto parsed = Base::Url::TryParse(url);
    if (!parsed || !parsed->IsWeb()) {
        throw Base::FormatException("The address is no absolute HTTP URL.");
    }
    return url;
}

} // namespace NYX
