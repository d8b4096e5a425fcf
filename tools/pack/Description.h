#pragma once

#include "base/OrderedMap.h"
#include "content/manifest/BundleSource.h"

#include <string>
#include <vector>

namespace KVN::Pack {

struct BundleDescription {
    std::string Name;
    /// Files and folders below the content root.
    std::vector<std::string> Assets;
    /// Beyond the bundles that its assets refer to.
    std::vector<std::string> Dependencies;
    std::vector<std::string> Groups;
    /// Its text assets are extracted to files after the download.
    bool Streamed = false;
    /// False leaves it to the CDN.
    bool Packaged = true;
};

/// Asset paths by group key and address.
using Addresses = Base::OrderedMap<std::string, Base::OrderedMap<std::string, std::string>>;

struct SourceDescription {
    std::string Name = "Main";
    int64_t Version = 1;
    ResourceManagement::UpdateType Update = ResourceManagement::UpdateType::UpdateInLogo;
    bool AutoLoad = true;
    bool Packaged = true;
    std::vector<BundleDescription> Bundles;
    Pack::Addresses Addresses;
};

/// Reads the JSON described in docs/content.md. Throws for an unknown member or one of the wrong kind.
[[nodiscard]] std::vector<SourceDescription> ParseDescription(std::string_view json);

} // namespace KVN::Pack
