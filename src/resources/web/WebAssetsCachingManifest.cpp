/*
 * Converts the list of cached URLs and versions to bytes and back, and answers whether a given
 * version is listed. WebAssetCache handles one record, and the manifest puts a count before the
 * records. Reading and writing must keep the same fields in the same order.
 */
#include "resources/web/WebAssetsCachingManifest.h"

#include "base/io/BinaryReader.h"
#include "base/io/BinaryWriter.h"
#include "content/ErrorLog.h"

#include <algorithm>

namespace KVN {

void WebAssetCache::Read(Base::BinaryReader& reader) {
    url = reader.ReadString();
    version = reader.ReadString();
    cacheTime = reader.Read<int64_t>();
    expiration = reader.Read<int32_t>();
}

void WebAssetCache::Write(Base::BinaryWriter& writer) const {
    writer.WriteString(url);
    writer.WriteString(version);
    writer.Write<int64_t>(cacheTime);
    writer.Write<int32_t>(expiration);
}

bool WebAssetsCachingManifest::IsVersionCached(std::string_view url, std::string_view version) const {
    // Versions are compared for equality, not by age: with "2" listed, a query for "1" is false.
    return std::ranges::any_of(
        assetCaches, [&](const WebAssetCache& entry) { return entry.url == url && entry.version == version; });
}

void WebAssetsCachingManifest::WriteCache(const std::string& url, std::string version) {
    if (const auto entry = std::ranges::find(assetCaches, url, &WebAssetCache::url); entry != assetCaches.end()) {
        entry->version = std::move(version);
    } else {
        assetCaches.push_back({url, std::move(version)});
    }
}

Base::Bytes WebAssetsCachingManifest::Write() const {
    Base::BinaryWriter writer;
    writer.Write<int32_t>(static_cast<int32_t>(assetCaches.size()));
    for (const WebAssetCache& entry : assetCaches) {
        entry.Write(writer);
    }
    return writer.Take();
}

void WebAssetsCachingManifest::Read(Base::ByteView bytes) {
    // Even an empty list is saved with its count, so a saved manifest has at least some bytes.
    if (bytes.empty()) {
        D::Error("[WebAssetsManifest] Illegal bytes input.");
        return;
    }
    try {
        Base::BinaryReader reader(bytes);
        const size_t count = reader.ReadCount();
        // Cleared only after the count is read, so a failure there leaves the earlier entries.
        assetCaches.clear();
        for (size_t i = 0; i < count; ++i) {
            WebAssetCache entry;
            entry.Read(reader);
            // Added only when complete: if the second of 3 records throws, the first is kept.
            assetCaches.push_back(std::move(entry));
        }
    } catch (...) {
        ResourceManagement::LogCaught("[WebAssetsManifest] Failed to read manifest: ", "\r\n");
    }
}

} // namespace KVN
