#include "platform/storage/ProtectedStorage.h"

#include "base/codec/Encoding.h"
#include "base/io/File.h"
#include "support/main/Process.h"
#include "support/sdk/SdkTest.h"

namespace Engine {
namespace {

using StoredCredentials = Testing::SdkTest;

TEST_F(StoredCredentials, SurviveARestartAndAreNeverInTheClear) {
    const std::string token = "refresh-token-value";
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
    EXPECT_NE(KeyStore::Protect("secret"), sealed);
    EXPECT_EQ(KeyStore::Unprotect(sealed), "secret");
    EXPECT_EQ(KeyStore::Unprotect(KeyStore::Protect("")), "");

    std::string changed = sealed;
    changed[22] = changed[22] == 'A' ? 'B' : 'A';
    for (const std::string& text : {changed, sealed.substr(0, 8), std::string("c2VjcmV0")}) {
        EXPECT_EQ(KeyStore::Unprotect(text), std::nullopt) << text;
    }

    Base::File::WriteAtomic(KeyStore::KeyPath(), "damaged");
    EXPECT_EQ(KeyStore::Unprotect(sealed), std::nullopt);
    EXPECT_EQ(KeyStore::Unprotect(KeyStore::Protect("again")), "again");
}

} // namespace
} // namespace Engine
