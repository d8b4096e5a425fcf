#pragma once

#include "content/manifest/BundleDatas.h"
#include "content/manifest/TextStore.h"

namespace KVN::ResourceManagement {

/// Asset paths by a view of the path. Paths are most of a manifest's texts, so they stay where the manifest holds them.
using AssetNameMap =
    Base::OrderedMap<std::string_view, std::shared_ptr<BundleName>, Base::IgnoreCaseHash, Base::IgnoreCaseEqual>;

/// The tables that loads consult, from one manifest file or several merged. Only sprite paths are case-sensitive.
/// Records are shared with what they were read or merged from; assets listed in a row under one bundle share its name
/// record.
class BundleManifest {
public:
    BundleManifest() = default;
    BundleManifest(const BundleManifest&) = default;
    BundleManifest(BundleManifest&&) noexcept = default;
    // By way of a copy, so that a copy that fails half-way leaves no key viewing texts that this does not hold.
    BundleManifest& operator=(const BundleManifest& other) { return *this = BundleManifest(other); }
    BundleManifest& operator=(BundleManifest&&) noexcept = default;
    ~BundleManifest() = default;

    /// Each answers null, with the cause logged, for damaged data. Two keys that differ only in case throw
    /// ArgumentException, except from a ByteView, where that too is logged. A missing file throws.
    [[nodiscard]] static std::shared_ptr<BundleManifest> Create(Base::Stream& stream);
    [[nodiscard]] static std::shared_ptr<BundleManifest> Create(Base::ByteView buffer);
    [[nodiscard]] static std::shared_ptr<BundleManifest> Create(const Base::Bytes& data);
    [[nodiscard]] static std::shared_ptr<BundleManifest> CreateFromFile(const std::string& manifestPath);

    /// The group of addresses that GetAssetPath consults; at first the one with the empty key.
    [[nodiscard]] static const std::string& AddressGroup();
    static void SetAddressGroup(std::string group);

    /// The bundles of `dst` to fetch: those that the cache lacks and that `src` has with another hash. With
    /// `contentOnly` also those that `src` lacks; without, only those that `src` has in the package.
    [[nodiscard]] static BundleDataMap Diff(const BundleManifest* src, const BundleManifest* dst, bool contentOnly);

    [[nodiscard]] int64_t Version() const noexcept { return m_Version; }
    void SetVersion(int64_t version) noexcept { m_Version = version; }
    [[nodiscard]] const IgnoreCaseMap<std::shared_ptr<BundleData>>& Datas() const noexcept { return m_Datas; }
    /// Puts the record in place of the one of its bundle's name.
    void SetData(std::shared_ptr<BundleData> record);
    /// Its keys last as long as this manifest holds them: until Clear, a read into it or an assignment to it.
    [[nodiscard]] const AssetNameMap& Names() const noexcept { return m_Names; }
    [[nodiscard]] const Base::OrderedMap<std::string, std::shared_ptr<SpriteInfo>>& Sprites() const noexcept {
        return m_Sprites;
    }
    [[nodiscard]] const IgnoreCaseMap<std::string>& Atlases() const noexcept { return m_Atlases; }
    [[nodiscard]] const ResourceManagement::Address& Address() const noexcept { return m_Address; }

    bool ReadFromStream(Base::Stream* stream);
    bool ReadFromData(const BundleDatas* data);
    void Clear();

    /// Null for what is unknown.
    [[nodiscard]] std::shared_ptr<BundleData> GetBundleData(std::string_view bundleName) const;
    [[nodiscard]] std::shared_ptr<BundleName> GetBundleName(std::string_view assetPath) const;
    [[nodiscard]] std::shared_ptr<SpriteInfo> GetSpriteInfo(std::string_view assetPath) const;
    /// Empty for an unknown atlas.
    [[nodiscard]] std::string GetAtlasPath(std::string_view atlasName) const;
    /// The path that the address stands for, else the matching asset path in its stored case, else the argument.
    [[nodiscard]] std::string GetAssetPath(std::string_view address) const;

    /// The other's entries win. One that replaces a packaged bundle counts as packaged exactly when the hashes match;
    /// that is written to the shared record, so `manifest` sees it too.
    BundleManifest& Merge(const BundleManifest* manifest);

private:
    static std::shared_ptr<BundleManifest> Read(Base::ByteView file);

    int64_t m_Version = 0;
    IgnoreCaseMap<std::shared_ptr<BundleData>> m_Datas;
    AssetNameMap m_Names;
    Base::OrderedMap<std::string, std::shared_ptr<SpriteInfo>> m_Sprites;
    IgnoreCaseMap<std::string> m_Atlases;
    ResourceManagement::Address m_Address{KeyComparison::IgnoreCase};
    // What the keys of m_Names view.
    TextStore m_Paths;
};

} // namespace KVN::ResourceManagement
