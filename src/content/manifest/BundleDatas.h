#pragma once

#include "base/Bytes.h"
#include "base/io/Stream.h"
#include "content/manifest/Address.h"
#include "content/manifest/BundleData.h"
#include <memory>
#include <string>

namespace KVN::ResourceManagement {

/// Bundle records by name, in insertion order.
using BundleDataMap = Base::OrderedMap<std::string, std::shared_ptr<BundleData>>;

/// A manifest file in memory: one version of one bundle source. Keys compare exactly and keep their order.
class BundleDatas {
public:
    static constexpr int32_t CurrentVersion = 7;

    int32_t Version = CurrentVersion;
    BundleDataMap Datas;
    /// By asset path. Read from a file, assets listed in a row under one bundle share one record.
    Base::OrderedMap<std::string, std::shared_ptr<BundleName>> Names;
    /// By the sprite's asset path.
    Base::OrderedMap<std::string, std::shared_ptr<SpriteInfo>> Sprites;
    /// Asset paths by atlas name.
    Base::OrderedMap<std::string, std::string> Atlases;
    ResourceManagement::Address Address;

    /// Replaces the file in one step.
    static void Serialize(const std::string& path, const BundleDatas& o);
    [[nodiscard]] static Base::Bytes Serialize(const BundleDatas& o);

    /// Each logs what is wrong and answers null for data that cannot be read.
    [[nodiscard]] static std::shared_ptr<BundleDatas> Deserialize(const std::string& path);
    [[nodiscard]] static std::shared_ptr<BundleDatas> Deserialize(Base::Stream& stream);
    [[nodiscard]] static std::shared_ptr<BundleDatas> Deserialize(Base::ByteView file);

    /// The other's entries replace these whole.
    void Merge(const BundleDatas* bundleDatas);
    void AddAddress(std::string_view key, std::string address, std::string assetPath);
    bool RemoveAddress(std::string_view key, std::string_view address);
    /// Fills `bundleAssets` of every record.
    void CollectAllBundleAssets();
};

} // namespace KVN::ResourceManagement
