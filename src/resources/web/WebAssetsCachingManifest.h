#pragma once

#include "base/Bytes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Base {
class BinaryReader;
class BinaryWriter;
} // namespace Base

namespace KVN {

/// Says which version of a URL the cached file holds.
struct WebAssetCache {
    std::string url;
    std::string version;
    /// Part of the file format; nothing expires by these.
    int64_t cacheTime = 0;
    int32_t expiration = 0;

    void Read(Base::BinaryReader& reader);
    void Write(Base::BinaryWriter& writer) const;
};

struct WebAssetsCachingManifest {
    std::vector<WebAssetCache> assetCaches;

    [[nodiscard]] bool IsVersionCached(std::string_view url, std::string_view version) const;
    /// Changes the URL's entry, or appends one.
    void WriteCache(const std::string& url, std::string version);
    [[nodiscard]] Base::Bytes Write() const;
    /// Damage is logged, and the entries before it are kept.
    void Read(Base::ByteView bytes);
};

} // namespace KVN
