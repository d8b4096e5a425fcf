#pragma once

#include "integrations/audio/AudioManifests.h"

#include <pugixml.hpp>

#include <span>

namespace KVN::Wwise {

/// For the tools that build the dependency manifest.
class SoundBankUtility {
public:
    /// From the bank elements of the middleware's bank information: a bank depends on those that carry the media it
    /// leaves out. Throws for a bank without a name, and for two of the same.
    [[nodiscard]] static DependencyTable CalculateDependenceBank(std::span<const pugi::xml_node> modelNodes);
};

} // namespace KVN::Wwise
