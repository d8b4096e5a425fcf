/*
 * Builds bundles from text with the packer and places them in the application's package, in the
 * folder behind a local server, or in the download cache. Package and Publish both go through
 * Build, which keeps each bundle's record and bytes by name. The hash, path and cache helpers look
 * them up there, so a bundle has to be built before they are asked about it. State that outlives a
 * test is cleared by ForgetEarlierContent, which the constructor calls before it writes settings
 * and a package.
 */
#include "support/content/ContentTest.h"

#include "base/async/Threads.h"
#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "content/ProcessState.h"
#include "content/RegisterTypes.h"
#include "content/cache/CacheWatcher.h"
#include "content/download/DownloadUtil.h"
#include "content/manifest/BundleManifestDownloader.h"
#include "content/manifest/BundleSourceMgr.h"
#include "platform/engine/assets/AssetBundle.h"
#include "resources/assets/AssetManager.h"
#include "resources/bundles/BundleManager.h"
#include "resources/bundles/BundleUtility.h"
#include "resources/bundles/ResourceSettings.h"
#include "resources/facade/DisplayKeys.h"
#include "support/main/Process.h"

namespace Testing {

using namespace KVN;
using namespace KVN::ResourceManagement;

// The server is a member and so is up before the body runs, which WriteResourceSettings relies on
// for its address. An empty package is written only if no source manifest is there yet.
ContentTest::ContentTest() : m_Cdn({.Content = CdnFolder()}) {
    Content::RegisterTypes();
    ForgetEarlierContent();
    WriteResourceSettings();
    if (!Base::File::Exists(BundleUtility::GetInternalPath(BundleUtility::SourceManifest))) {
        Pack::WritePackage({}, Engine::Application::PackagePath());
    }
}

void ContentTest::Package(const Bundles& bundles, Pack::SourceDescription source) {
    // A source packaged again under the same name replaces the earlier one. Two calls that leave
    // the description at its default share a name, so only the second call's bundles stay. The
    // name is compared before the description is moved from.
    std::erase_if(m_Packaged, [&](const Pack::BuiltSource& old) { return old.Description.Name == source.Name; });
    m_Packaged.push_back(Build(bundles, std::move(source)));
    Pack::WritePackage(m_Packaged, Engine::Application::PackagePath());
}

void ContentTest::Publish(int64_t version, const Bundles& bundles, Pack::SourceDescription source) {
    // The argument wins over a version already set in the description.
    source.Version = version;
    Pack::Publish({Build(bundles, std::move(source))}, CdnFolder(), BundleUtility::GetPlatformName());
}

void ContentTest::Announce(const std::vector<BundleSource>& sources) {
    const auto remote = std::make_shared<BundleSourceManifest>();
    for (const BundleSource& source : sources) {
        remote->sources.push_back(std::make_shared<BundleSource>(source));
    }
    BundleSourceMgr::SetRemote(remote);
}

void ContentTest::WriteResourceSettings(std::string_view fields) {
    Base::Value settings = Base::Json::Parse(fields);
    settings.AsMap().TryAdd("assetRootPath", m_Cdn.Url());
    WriteSettings<ResourceSettings>(Base::Json::Write(settings));
}

void ContentTest::ForgetEarlierContent() {
    BundleManifestDownloader::Dispose();
    // A bundle stays loaded under its name, and the next test's bundle of that name would be read from the old one.
    BundleManager::UnloadAllBundles(true);
    // The display keys' tables are assets of those bundles.
    Displaykey::DisplayKeyExtension::Forget();
    AssetManager::DeInitialize();
    // The rest once per test: what this test has set up itself, such as its cache folders, stays. Each round of a
    // test run again counts as a test of its own, since it starts from an empty folder.
    static int s_Forgotten = 0;
    const bool inTest = testing::UnitTest::GetInstance()->current_test_info() != nullptr;
    // The exchange stores the current count and gives back the old one. In the third test the
    // first call gets, say, 2, which differs from 3, and goes on; a second call gets 3 and returns
    // here. Outside a test the count is neither read nor changed, and the full reset runs each
    // time.
    if (inTest && std::exchange(s_Forgotten, Testing::TestsBegun()) == Testing::TestsBegun()) {
        return;
    }
    // What an earlier test started on the pool would still write into its caches and lists.
    EXPECT_TRUE(Base::ThreadPool::WaitUntilIdle(std::chrono::seconds(60)));
    Content::StartAfresh();
    CacheWatcher::SetCollect(true);
    CacheWatcher::SetCollectSync(false);
    CacheWatcher::ReadyTemp = false;
    // Goes over every bundle object still alive, which takes in those made directly by LoadBundle.
    for (const Engine::Ref<Engine::AssetBundle>& bundle : Engine::AllObjectsOfType<Engine::AssetBundle>()) {
        bundle->Unload(true);
    }
}

std::string ContentTest::CdnFolder() {
    const std::string folder = ScratchDir() / "cdn";
    Base::Directory::Create(folder);
    return folder;
}

std::vector<std::string> ContentTest::BundleRequests() const {
    std::vector<std::string> paths;
    for (const DevServer::Request& request : m_Cdn.Requests("*/content/*")) {
        paths.push_back(request.Path);
    }
    return paths;
}

const BundleData& ContentTest::RecordOf(const std::string& bundleName) const {
    return *m_Records.At(bundleName);
}

std::string ContentTest::CdnPathOf(const std::string& bundleName) const {
    return "/" + Pack::CdnBundlePath(BundleUtility::GetPlatformName(), HashOf(bundleName));
}

// An entry is two files, the data and its info, and both paths come from the same address and
// hash. No request is made to the server.
void ContentTest::PutInCache(const std::string& bundleName) const {
    const std::string url = m_Cdn.Url(CdnPathOf(bundleName));
    WriteFile(DownloadUtil::GetCacheFilePath(url, HashOf(bundleName)), Base::AsText(BytesOf(bundleName)));
    WriteFile(DownloadUtil::GetCacheFileInfoPath(url, HashOf(bundleName)), DownloadUtil::MakeInfoFileText());
}

void ContentTest::DamageCachedCopy(const std::string& bundleName) const {
    const std::string path =
        DownloadUtil::GetCacheFilePath(ResourceManagement::BundleUtility::GetBundleUrl(bundleName), HashOf(bundleName));
    Base::Bytes bytes = Base::File::ReadBytes(path);
    // The middle byte is inverted: in a file of 100 bytes that is index 50, where 0x0F becomes
    // 0xF0. The length stays the same. An empty file makes at() throw.
    bytes.at(bytes.size() / 2) ^= 0xFF;
    Base::File::WriteAtomic(path, bytes);
}

void ContentTest::WriteFile(const std::string& path, std::string_view content) {
    Base::Directory::CreateParent(path);
    Base::FileStream(path, Base::FileMode::Create).Write(Base::AsBytes(content));
}

Pack::BuiltSource ContentTest::BuildSource(const Bundles& bundles, Pack::SourceDescription source) {
    const std::string root = ScratchDir() / "content-sources";
    // All builds of a test share this folder, so it is emptied first; otherwise files of the last
    // build would lie among those of this one.
    Base::Directory::Delete(root);
    for (const TestBundle& bundle : bundles) {
        source.Bundles.push_back({bundle.Name, {}, bundle.Dependencies, bundle.Groups, bundle.Streamed});
        for (const auto& [path, content] : bundle.Files) {
            WriteFile(Base::Path::SafeJoin(root, path), content);
            // An .import file is written beside the others but not listed as an asset of the
            // bundle.
            if (!path.ends_with(".import")) {
                source.Bundles.back().Assets.push_back(path);
            }
        }
    }
    return std::move(Pack::BuildContent(root, {source}).front());
}

Pack::BuiltSource ContentTest::Build(const Bundles& bundles, Pack::SourceDescription source) {
    Pack::BuiltSource built = BuildSource(bundles, std::move(source));
    // A later build under the same name takes over the entry. After Package and then Publish of
    // "text.ab", HashOf and BytesOf describe the published bundle, though the package still holds
    // the first.
    for (const auto& [name, record] : built.Manifest.Datas) {
        m_Records.Set(name, record);
        m_Files[name] = built.Files.at(name);
    }
    return built;
}

} // namespace Testing
