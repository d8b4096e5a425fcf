/*
 * Checks that credentials are sealed on disk, outlive the process and can still be stored after
 * their key is damaged, out of reach or refused by a full disk. Several tests run their own body
 * again in a child process, where ProcessRole selects a branch near the top; the child therefore
 * sees what reached the disk, not what the parent holds in memory. The parent prepares the files
 * and judges the child by its exit code: 0 for success, 128 plus the signal number for one that
 * was killed.
 */
#include "platform/storage/ProtectedStorage.h"

#include "base/codec/Encoding.h"
#include "base/io/File.h"
#include "platform/engine/KeptWrites.h"
#include "platform/engine/Preferences.h"
#include "support/main/NoSpace.h"
#include "support/main/Process.h"
#include "support/sdk/SdkTest.h"

#include <csignal>
#include <filesystem>
#include <functional>

#include <sys/resource.h>

namespace Engine {
namespace {

using StoredCredentials = Testing::SdkTest;

TEST_F(StoredCredentials, SurviveARestartAndAreNeverInTheClear) {
    const std::string token = "refresh-token-value";
    // The child has to return from this branch, or it would store the values itself and start a
    // child of its own.
    if (Testing::ProcessRole() == "restarted") {
        EXPECT_EQ(ProtectedStorage::GetString("key"), token);
        EXPECT_EQ(ProtectedStorage::GetString("deleted"), std::nullopt);
        return;
    }
    ProtectedStorage::SetString("key", token);
    ProtectedStorage::SetString("deleted", token);
    ProtectedStorage::DeleteKey("deleted");
    ProtectedStorage::Save();

    EXPECT_THAT(FilesContaining(token), testing::IsEmpty());
    EXPECT_THAT(FilesContaining(Base::ToBase64(Base::AsBytes(token))), testing::IsEmpty());
    using std::filesystem::perms;
    EXPECT_EQ(std::filesystem::status(KeyStore::KeyPath()).permissions(), perms::owner_read | perms::owner_write);
    EXPECT_EQ(Testing::RunInNewProcess("restarted"), 0);
}

TEST_F(StoredCredentials, DoNotOpenWhenChangedOrWithoutTheirKey) {
    const std::string sealed = KeyStore::Protect("secret");
    // Sealing the same text twice gives different results, so sealed texts cannot be compared to
    // tell whether their contents match.
    EXPECT_NE(KeyStore::Protect("secret"), sealed);
    EXPECT_EQ(KeyStore::Unprotect(sealed), "secret");
    EXPECT_EQ(KeyStore::Unprotect(KeyStore::Protect("")), "");

    std::string changed = sealed;
    // Picks a letter that differs from the one in place, so the text is certain to change.
    changed[22] = changed[22] == 'A' ? 'B' : 'A';
    for (const std::string& text : {changed, sealed.substr(0, 8), std::string("c2VjcmV0")}) {
        EXPECT_EQ(KeyStore::Unprotect(text), std::nullopt) << text;
    }

    Base::File::WriteAtomic(KeyStore::KeyPath(), "damaged");
    EXPECT_EQ(KeyStore::Unprotect(sealed), std::nullopt);
    // What the lost key sealed stays closed, but a damaged key file must not block new seals.
    EXPECT_EQ(KeyStore::Unprotect(KeyStore::Protect("again")), "again");
}

// As a device's user, to whom a file's rights count: root reads and enters what it likes.
TEST_F(StoredCredentials, AKeyInTheWayOrWithoutItsRightsNeverStopsALaterLoginFromBeingStored) {
    namespace fs = std::filesystem;
    const std::string key = KeyStore::KeyPath(), folder = fs::path(key).parent_path();
    // Kept tells whether the token stored before the harm must still open. It must where only
    // rights were taken, as the key is still there, and cannot where the key itself was removed.
    const struct {
        const char* What;
        std::function<void()> Harm;
        bool Kept;
    } harms[] = {
        {"a folder in place of the key", [&] { Base::File::Delete(key), fs::create_directories(key + "/in"); }, false},
        {"a file in place of its folder", [&] { fs::remove_all(folder), Base::File::WriteAtomic(folder, "x"); }, false},
        {"the key at mode 000", [&] { fs::permissions(key, fs::perms::none); }, true},
        {"its folder at mode 000", [&] { fs::permissions(folder, fs::perms::none); }, true},
    };
    if (const std::string role = Testing::ProcessRole(); !role.empty()) {
        // The role is the index into the same table, which parent and child both build; only the
        // parent calls Harm.
        const auto& harm = harms[std::stoul(role)];
        EXPECT_EQ(ProtectedStorage::GetString("before").has_value(), harm.Kept) << harm.What;
        EXPECT_NO_THROW(ProtectedStorage::SetString("after", "new-token")) << harm.What;
        ProtectedStorage::Save();
        EXPECT_EQ(ProtectedStorage::GetString("after"), "new-token") << harm.What;
        return;
    }
    for (size_t index = 0; index < std::size(harms); ++index) {
        ProtectedStorage::SetString("before", "old-token");
        ProtectedStorage::Save();
        harms[index].Harm();
        EXPECT_EQ(Testing::RunUnprivileged(std::to_string(index)), 0) << harms[index].What;
    }
}

// The first login on a full disk: the key that seals its token is held with the token, both land once there is space,
// and a kill after that keeps the login. The key is its owner's alone at every moment the disk shows, even when the
// process dies as the key's first byte is written.
TEST_F(StoredCredentials, AFirstKeyMadeOnAFullDiskIsHeldUntilItLandsAndIsNeverAnyoneElses) {
    namespace fs = std::filesystem;
    constexpr fs::perms OwnerOnly = fs::perms::owner_read | fs::perms::owner_write;
    const std::string role = Testing::ProcessRole(), folder = fs::path(KeyStore::KeyPath()).parent_path();
    if (role == "killed at the key's first byte") {
        std::signal(SIGXFSZ, SIG_DFL);
        // With a file size limit of zero a file can still be created, but writing its first byte
        // raises SIGXFSZ. The default action set above ends the process there, leaving the disk as
        // it stood at that moment.
        const rlimit none{0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
        ProtectedStorage::SetString("key", "never-stored");
        return;
    }
    if (role == "killed once there is space") {
        {
            const Testing::NoSpace full;
            ProtectedStorage::SetString("key", "first-token");
            EXPECT_FALSE(Preferences::Save());
            EXPECT_EQ(ProtectedStorage::GetString("key"), "first-token") << "the held key opens it";
            EXPECT_FALSE(fs::exists(KeyStore::KeyPath()));
            AdvanceClock(3 * KeptWrites::RetrySeconds);
        }
        AdvanceClock(KeptWrites::RetrySeconds);
        EXPECT_EQ(fs::status(KeyStore::KeyPath()).permissions(), OwnerOnly);
        // SIGKILL leaves no chance to save on exit, so the restarted process finds only what the
        // tries had already written.
        std::raise(SIGKILL);
    }
    if (role == "restarted") {
        EXPECT_EQ(ProtectedStorage::GetString("key"), "first-token");
        return;
    }
    // Comes first, while no key exists yet. The temporary file it leaves behind must not keep the
    // next child from making its key.
    ASSERT_EQ(Testing::RunInNewProcess("killed at the key's first byte"), 128 + SIGXFSZ);
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
    std::vector<std::string> seen;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        seen.push_back(entry.path().filename());
        EXPECT_EQ(entry.status().permissions(), OwnerOnly) << seen.back();
    }
    EXPECT_EQ(seen.size(), 1u) << "the key's temporary file alone";
    ASSERT_EQ(Testing::RunInNewProcess("killed once there is space"), 128 + SIGKILL);
    EXPECT_EQ(Testing::RunInNewProcess("restarted"), 0);
}

} // namespace
} // namespace Engine
