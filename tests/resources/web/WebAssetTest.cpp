/*
 * Checks the download, caching and reloading of web assets against a local server that serves
 * files from a folder. A request names a URL and a version; its content is fetched or read from
 * the cache, handed to the callback, and recorded in a manifest that a restart reads again.
 * Downloads and cache writes finish over later steps, so the tests wait with Until before they
 * look. What the server was asked and which text was heard tell a fetch from a cache hit.
 */
#include "base/io/File.h"
#include "core/threads/ThreadMgr.h"
#include "platform/engine/KeptWrites.h"
#include "platform/render/Texture.h"
#include "resources/facade/ResourceMgr.h"
#include "resources/web/WebAssetManager.h"
#include "resources/web/WebAssetsCaching.h"
#include "support/content/ContentTest.h"
#include "support/main/NoSpace.h"

#include <cstring>

namespace {

using namespace KVN;
using namespace testing;
using Cache = WebAssetsCaching;

class WebAssets : public Testing::ContentTest {
protected:
    WebAssets() {
        ThreadMgr::Init();
        Restart();
        WriteFile(CdnFolder() + "/a.txt", "one");
    }
    ~WebAssets() override { Cache::SaveManifest(); }

    // Runs the manager's start again on the same instance, in place of a new process: the tests
    // use it to see which entries the manifest on disk brings back.
    static void Restart() { WebAssetManager::Instance()->StartRoutine(WebAssetManager::Instance()->Initialize()); }
    static bool Until(const std::function<bool()>& done) {
        return StepUntil(
            [&] {
                // Updated before each look at the condition, so that work waiting for ThreadMgr
                // gets its turn while the test waits.
                ThreadMgr::FixedUpdate();
                return done();
            },
            1e6);
    }
    static bool UntilCached(const std::string& url, const char* version) {
        return Until([&] { return Cache::IsVersionCached(url, version); });
    }
    std::shared_ptr<WebAssetText> Ask(const char* version) {
        // The callback holds this fixture, and the texts are kept in the order in which the
        // callbacks run, not the order of the requests.
        return ResourceMgr::LoadWebText(m_Url, version, [this](const std::string& text) { m_Heard.push_back(text); });
    }

    std::string m_Url = Cdn().Url("/a.txt");
    std::vector<std::string> m_Heard;
};

TEST_F(WebAssets, OneVersionIsFetchedOnceAndAnotherWaitsItsTurn) {
    // The served file changes inside the first callback. Version 2 therefore hears the new text
    // only if its fetch waits until version 1 has been delivered.
    ResourceMgr::LoadWebText(m_Url, "1", [](const std::string&) { WriteFile(CdnFolder() + "/a.txt", "two"); });
    Ask("2");
    Ask("1");
    ASSERT_TRUE(UntilCached(m_Url, "2"));
    // Version 2 was asked for before the second request for version 1, but that one joins the
    // fetch under way and is heard first.
    EXPECT_THAT(m_Heard, ElementsAre("one", "two"));
    // The URL is already held as a text, so asking for it as a texture throws.
    EXPECT_THROW(ResourceMgr::LoadWebTexture(m_Url, "2", nullptr), Base::InvalidCastException);

    Cache::SaveManifest();
    Restart();
    EXPECT_EQ(Ask("2")->state(), WebAssetState::Loading);
    ASSERT_TRUE(Until([&] { return m_Heard.size() == 3; }));
    EXPECT_EQ(m_Heard.back(), "two");
    // Three texts were heard with two fetches, one for each version: the third came from the cache
    // after the restart.
    EXPECT_THAT(Cdn().Requests(), SizeIs(2));
}

TEST_F(WebAssets, ACallbackCanRetry) {
    Cdn().Inject("/a.txt", {.Status = 503});
    // The callback runs after the failure too, and asks for the same version from inside itself.
    // It records nothing, so the one text heard below is the retry's.
    ResourceMgr::LoadWebText(m_Url, "1", [this](const std::string&) { Ask("1"); });
    ASSERT_TRUE(UntilCached(m_Url, "1"));
    EXPECT_THAT(m_Heard, ElementsAre("one"));
    EXPECT_TRUE(Logged("[WebAsset] Failed to download asset " + m_Url));
}

/// An uncompressed picture's header and a few of its pixels: what the file lacks reads as black.
std::string ClaimedPicture(int width, int height) {
    // This is a TGA header of 18 bytes, with each size stored low byte first: a width of 4097 is
    // 0x1001, so the bytes are 0x01 and 0x10. At 32 bits a pixel, the 64 bytes after it are 16
    // pixels: enough for 4 by 2, far too few for the large sizes.
    std::string file(18, '\0');
    file[2] = 2;
    file[12] = char(width & 0xFF), file[13] = char(width >> 8);
    file[14] = char(height & 0xFF), file[15] = char(height >> 8);
    file[16] = 32;
    return file + std::string(64, '\x7F');
}

TEST_F(WebAssets, WhatIsNoImageOrClaimsTooManyPixelsFails) {
    // The file served here is the plain text written by the fixture, which is no image.
    const auto asset = ResourceMgr::LoadWebTexture(m_Url, "1", nullptr);
    EXPECT_TRUE(Until([&] { return asset->state() == WebAssetState::DownloadFailed; }));

    WriteFile(CdnFolder() + "/small.tga", ClaimedPicture(4, 2));
    const auto small = ResourceMgr::LoadWebTexture(Cdn().Url("/small.tga"), "1", nullptr);
    ASSERT_TRUE(Until([&] { return small->state() == WebAssetState::Loaded; }));
    EXPECT_EQ(small->texture()->Width(), 4);
    // The first size has 16,781,312 pixels, just 4,096 more than 4096 by 4096, and the second has
    // 67,108,864. Both files are tiny, so the refusal must come from the sizes in the header.
    for (const auto& [width, height] : {std::pair(4097, 4096), std::pair(8192, 8192)}) {
        const std::string name = "/" + std::to_string(width) + ".tga";
        WriteFile(CdnFolder() + name, ClaimedPicture(width, height));
        const auto large = ResourceMgr::LoadWebTexture(Cdn().Url(name), "1", nullptr);
        EXPECT_TRUE(Until([&] { return large->state() == WebAssetState::DownloadFailed; })) << width;
    }
}

TEST_F(WebAssets, ALocalFileIsNeverRead) {
    const std::string local = CdnFolder() + "/a.txt";
    // The file exists and has content, so reading it by any of the three spellings would leave
    // data in the asset.
    for (const std::string& url : {local, "file://" + local, "FILE://" + local}) {
        const auto asset = ResourceMgr::LoadWebAssetBytes(url, "1", nullptr);
        ASSERT_TRUE(Until([&] { return asset->state() == WebAssetState::DownloadFailed; })) << url;
        EXPECT_THAT(asset->data(), IsEmpty()) << url;
        EXPECT_TRUE(Logged("[WebAsset] Failed to download asset " + url + ": it is not an HTTP address.")) << url;
    }
}

TEST_F(WebAssets, ALostFileIsDownloadedAgain) {
    Cache::WriteCache(m_Url, "1", "cached");
    ASSERT_TRUE(UntilCached(m_Url, "1"));
    // The file goes but its entry stays, so the cache must notice the loss itself.
    Base::File::Delete(Cache::GetAssetPath(m_Url));
    Ask("1");
    // Both conditions are awaited, as the text may be heard before the new copy is recorded.
    ASSERT_TRUE(Until([&] { return !m_Heard.empty() && Cache::IsVersionCached(m_Url, "1"); }));
    EXPECT_THAT(m_Heard, ElementsAre("one"));
}

TEST_F(WebAssets, AReplacedFileLosesItsSavedEntryWithoutAQuit) {
    Cache::WriteCache("h/a/b.png", "1", "first");
    ASSERT_TRUE(UntilCached("h/a/b.png", "1"));
    Cache::SaveManifest();
    // The two names differ in a slash and a dot, and the second write takes the place of the first
    // one's file. No save is asked for after it, so the restart shows whether the replacement
    // updated the manifest on disk by itself.
    Cache::WriteCache("h/a.b.png", "1", "second");
    ASSERT_TRUE(UntilCached("h/a.b.png", "1"));
    Restart();
    EXPECT_FALSE(Cache::IsVersionCached("h/a/b.png", "1"));
    EXPECT_TRUE(Cache::IsVersionCached("h/a.b.png", "1"));
}

// Entries saved on a full disk, as at a quit, are held and land once there is space, so that what the cache holds is
// not fetched again.
TEST_F(WebAssets, EntriesSavedOnAFullDiskLandOnceThereIsSpace) {
    Cache::WriteCache(m_Url, "1", "cached");
    ASSERT_TRUE(UntilCached(m_Url, "1"));
    {
        const Testing::NoSpace full;
        Cache::SaveManifest();
        // The save must return without throwing and leave no partial manifest behind.
        EXPECT_FALSE(Base::File::Exists(Cache::CachingPath() + "/WebAssetsManifest"));
    }
    AdvanceClock(Engine::KeptWrites::RetrySeconds);
    EXPECT_TRUE(Base::File::Exists(Cache::CachingPath() + "/WebAssetsManifest"));
    Restart();
    EXPECT_TRUE(Cache::IsVersionCached(m_Url, "1"));
}

TEST_F(WebAssets, ClearingForgetsTheEntriesWithTheirFiles) {
    Cache::WriteCache(m_Url, "1", "cached");
    ASSERT_TRUE(UntilCached(m_Url, "1"));
    Cache::ClearCache();
    EXPECT_FALSE(Cache::IsVersionCached(m_Url, "1"));
    EXPECT_FALSE(Base::File::Exists(Cache::GetAssetPath(m_Url)));

    Cache::WriteCache(m_Url, "2", "cached");
    ASSERT_TRUE(UntilCached(m_Url, "2"));
    Cache::ClearCache(0);
    Cache::SaveManifest();
    Restart();
    EXPECT_FALSE(Cache::IsVersionCached(m_Url, "2"));
    EXPECT_FALSE(Base::File::Exists(Cache::GetAssetPath(m_Url)));
    // The manifest begins with a 32-bit count of its entries, so an empty one is four zero bytes.
    EXPECT_EQ(Base::File::ReadBytes(Cache::CachingPath() + "/WebAssetsManifest"), Base::Bytes(4, 0));
}

TEST_F(WebAssets, ADamagedManifestKeepsTheEntriesBeforeTheDamage) {
    WebAssetsCachingManifest whole;
    whole.WriteCache("u1", "1");
    whole.WriteCache("u2", "2");
    const Base::Bytes bytes = whole.Write();
    // Replaces the leading count and leaves the entries' own bytes whole.
    const auto withCount = [&](int32_t count) {
        Base::Bytes changed = bytes;
        std::memcpy(changed.data(), &count, sizeof(count));
        return changed;
    };
    // Each case gives the bytes, how many entries survive and how the error begins. Cutting three
    // bytes off the end damages the second entry, so the first is kept. An impossible count,
    // negative or far beyond the data, keeps none, though both entries follow it intact.
    const struct {
        Base::Bytes Bytes;
        size_t Kept;
        std::string Error;
    } cases[] = {
        {{}, 0, "[WebAssetsManifest] Illegal bytes input."},
        {Base::Bytes(bytes.begin(), bytes.end() - 3), 1, "[WebAssetsManifest] Failed to read manifest: "},
        {withCount(-1), 0, "[WebAssetsManifest] Failed to read manifest: "},
        {withCount(INT32_MAX), 0, "[WebAssetsManifest] Failed to read manifest: "},
    };
    for (const auto& [damaged, kept, error] : cases) {
        WebAssetsCachingManifest read;
        read.Read(damaged);
        EXPECT_THAT(read.assetCaches, SizeIs(kept));
        EXPECT_THAT(Errors(), Contains(StartsWith(error)));
    }
}

} // namespace
