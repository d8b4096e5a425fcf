#pragma once

#include "content/manifest/BundleSourceManifest.h"
#include "devserver/Server.h"
#include "pack/Content.h"
#include "support/assets/Assets.h"
#include "support/engine/EngineTest.h"

namespace Testing {

struct TestBundle {
    std::string Name;
    AssetFiles Files;
    /// Beyond those that the files' references give.
    std::vector<std::string> Dependencies;
    std::vector<std::string> Groups;
    bool Streamed = false;
};

/// An engine with resource settings, a package and a CDN, all made by the real packer. Nothing is initialised.
///
///     Package({{"text.ab", {{"Assets/a.txt", "old"}}}});
///     Publish(2, {{"text.ab", {{"Assets/a.txt", "new"}}}});
///     Announce({{"Main", "2", UpdateType::UpdateInLogo}});
class ContentTest : public EngineTest {
public:
    using Bundles = std::vector<TestBundle>;

    /// Puts a source in the package, beside those packaged before. `source` gives everything but its bundles.
    void Package(const Bundles& bundles, KVN::Pack::SourceDescription source = {});
    /// Adds a version of a source to the CDN.
    void Publish(int64_t version, const Bundles& bundles, KVN::Pack::SourceDescription source = {});
    /// Sets the remote source list, as the boot does.
    static void Announce(const std::vector<KVN::ResourceManagement::BundleSource>& sources);
    /// Call it before the settings are first read. `fields` is a JSON object; the CDN root is filled in if absent.
    void WriteResourceSettings(std::string_view fields = "{}");

    [[nodiscard]] DevServer::Server& Cdn() noexcept { return m_Cdn; }
    [[nodiscard]] static std::string CdnFolder();
    /// The paths of the bundle requests so far.
    [[nodiscard]] std::vector<std::string> BundleRequests() const;

    /// Of the bundle last built under that name: its record, its bytes, and its path on the server.
    [[nodiscard]] const KVN::ResourceManagement::BundleData& RecordOf(const std::string& bundleName) const;
    [[nodiscard]] const std::string& HashOf(const std::string& bundleName) const {
        return RecordOf(bundleName).bundleHash;
    }
    [[nodiscard]] const Base::Bytes& BytesOf(const std::string& bundleName) const { return m_Files.at(bundleName); }
    [[nodiscard]] std::string CdnPathOf(const std::string& bundleName) const;

    /// Writes a whole cache entry for that bundle, as an earlier run would have. The cache folders must be set up.
    void PutInCache(const std::string& bundleName) const;
    /// Inverts one byte of the bundle's cached copy, which the cache still counts as whole, as a failing storage cell
    /// does. The resource facade must be initialised.
    void DamageCachedCopy(const std::string& bundleName) const;
    /// Writes a file, making its folder.
    static void WriteFile(const std::string& path, std::string_view content);
    /// Forgets what an earlier test of the process left with the content library (the bundle cache folders of its
    /// data folder and their index, the source lists, the pulled manifests) and the assets it loaded, which the
    /// resource facade would go on with: a test starts with none, as in a process of its own.
    static void ForgetEarlierContent();
    /// Packs the bundles in memory only.
    [[nodiscard]] static KVN::Pack::BuiltSource BuildSource(const Bundles& bundles,
                                                            KVN::Pack::SourceDescription source);

protected:
    ContentTest();

private:
    KVN::Pack::BuiltSource Build(const Bundles& bundles, KVN::Pack::SourceDescription source);

    DevServer::Server m_Cdn;
    std::vector<KVN::Pack::BuiltSource> m_Packaged;
    KVN::ResourceManagement::BundleDataMap m_Records;
    std::map<std::string, Base::Bytes> m_Files;
};

} // namespace Testing
