#pragma once

#include "platform/engine/SystemLanguage.h"

#include <map>
#include <string>

namespace NYX {

class ZRIso639 {
public:
    using Table = std::map<Engine::SystemLanguage, std::string>;

    /// The two-letter code of every language but Hindi and Unknown.
    [[nodiscard]] static const Table& MapLanuage();
};

} // namespace NYX
