#pragma once

#include "base/Bytes.h"
#include "base/io/Stream.h"
#include "content/manifest/BundleSource.h"

namespace KVN::ResourceManagement {

/// A list of bundle sources, and its file.
class BundleSourceManifest {
public:
    std::vector<std::shared_ptr<BundleSource>> sources;

    BundleSourceManifest() = default;
    explicit BundleSourceManifest(size_t capacity) { sources.reserve(capacity); }

    /// The first source of exactly that name, or null.
    [[nodiscard]] std::shared_ptr<BundleSource> Get(std::string_view sourceName) const;

    /// The pulls run side by side, and the first failure fails the task.
    Base::Task<> PullManifest() const;
    Base::Task<> PullManifest(UpdateType updateType) const;
    Base::Task<> PullManifest(std::string_view sourceName) const;

    /// Replaces the file in one step.
    static void Serialize(const std::string& path, const BundleSourceManifest& o);
    [[nodiscard]] static Base::Bytes Serialize(const BundleSourceManifest& o);

    /// Each logs what is wrong and answers null for data that cannot be read.
    [[nodiscard]] static std::shared_ptr<BundleSourceManifest> Deserialize(const std::string& path);
    [[nodiscard]] static std::shared_ptr<BundleSourceManifest> Deserialize(Base::Stream& stream);
    [[nodiscard]] static std::shared_ptr<BundleSourceManifest> Deserialize(Base::ByteView file);
};

} // namespace KVN::ResourceManagement
