/*
 * Stores a number in each file that the SDK keeps, takes away rights on the file or its folders,
 * and checks that a process without privileges still reads the number and can store a new one.
 * `KeptFiles` and `Harms` are tables, and the test runs each pair of their entries. The same test
 * body plays two parts: with an empty process role it prepares the files and starts child
 * processes, and with a role it is such a child and checks one pair. The children find their pair
 * by its indexes, so the tables must have the same order in every process.
 */
#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/text/Strings.h"
#include "host/simulated/java/Script.h"
#include "platform/engine/Application.h"
#include "platform/engine/Preferences.h"
#include "platform/storage/ProtectedStorage.h"
#include "sdk/core/foundation/GameFileUtilAndroid.h"
#include "sdk/core/hotupdate/HotUpdateLoader.h"
#include "sdk/core/log/LogCache.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/storage/ObjectFile.h"
#include "sdk/core/storage/SdkUserTable.h"
#include "sdk/pay/PayFiles.h"
#include "sdk/services/mail/MailCacheManager.h"
#include "support/main/Process.h"
#include "support/sdk/SdkTest.h"

#include <filesystem>
#include <functional>

namespace NYX {
namespace {

namespace fs = std::filesystem;
using Engine::Application;
using testing::HasSubstr;

// The name is appended as it stands, so it must begin with a slash.
std::string Data(std::string_view name) {
    return Application::PersistentDataPath() + std::string(name);
}

/// A file that the SDK keeps, as its callers store and read it. `Read` answers the stored text in which the number
/// written last is to be found.
struct Kept {
    const char* What;
    // A function and not a text, so that the path is worked out when it is needed: the log cache's
    // path, for one, depends on the current day.
    std::function<std::string()> Path;
    std::function<void(int64_t)> Write;
    std::function<std::string()> Read;
};

// The table is built at the first call and then shared. An entry's position is its `file` index,
// which goes into the role given to a child and into the numbers stored.
const std::vector<Kept>& KeptFiles() {
    static const std::vector<Kept> s_Files{
        Kept{"the preferences", [] { return Engine::Preferences::FilePath(); },
             [](int64_t n) {
                 Engine::Preferences::SetString("kept", std::to_string(n));
                 Engine::Preferences::Save();
             },
             [] { return Engine::Preferences::GetString("kept"); }},
        Kept{"the credentials key", [] { return Engine::KeyStore::KeyPath(); },
             [](int64_t n) {
                 Engine::ProtectedStorage::SetString("kept", std::to_string(n));
                 Engine::ProtectedStorage::Save();
             },
             [] { return Engine::ProtectedStorage::GetString("kept").value_or(""); }},
        Kept{"the credentials, sealed in the preferences", [] { return Engine::Preferences::FilePath(); },
             [](int64_t n) {
                 // The same write as for the credentials key, but `Path` names the other file
                 // involved: there the key is harmed, here the preferences that hold the sealed
                 // text.
                 Engine::ProtectedStorage::SetString("kept", std::to_string(n));
                 Engine::ProtectedStorage::Save();
             },
             [] { return Engine::ProtectedStorage::GetString("kept").value_or(""); }},
        Kept{"the account list", [] { return SdkUserTable::SdkUserTablePath(); },
             [](int64_t n) {
                 SDKAuthChannelUserInfo user;
                 user.LoginType = 1;
                 // The number serves as the time of the sign-in as well as the user id, so
                 // `GetLastInfo` finds this user and not one left by an earlier case.
                 user.LoginTimeStamp = n;
                 user.UserId = std::to_string(n);
                 user.Token = "channel-secret";
                 SdkUserTable::Ins().UpdateInfo(user);
             },
             [] {
                 const auto user = SdkUserTable::Ins().GetLastInfo();
                 return user ? user->UserId.value_or("") : std::string();
             }},
        Kept{"the log cache", [] { return LogCache::Instance().GetCachePath(Base::DateTime::UtcNow()); },
             [](int64_t n) {
                 LogUtil::SetCollectLogEnable(true);
                 LogCache::Instance().WriteLog(std::to_string(n) + "\n");
                 // Waiting for the flush makes sure that the line is in the file before the harm
                 // is done or the process ends. The wallet's cache and the hot-update module are
                 // waited for in the same way.
                 LogCache::Instance().FlushAndWait();
             },
             [] { return std::string(Base::AsText(LogCache::Instance().GetCacheLogData(Base::DateTime::UtcNow()))); }},
        Kept{"a wallet's cache", [] { return Data("/nyx/pay/kept.json"); },
             [](int64_t n) {
                 PayFiles::UpdateText(
                     Data("/nyx/pay/kept.json"),
                     [n](std::optional<std::string>& text) {
                         text = std::to_string(n);
                         return true;
                     },
                     "kept");
                 PayFiles::Flush();
             },
             [] { return PayFiles::ReadText(Data("/nyx/pay/kept.json")).value_or(""); }},
        Kept{"a mail cache", [] { return Data("/nyx/mail/kept"); },
             [](int64_t n) { MailCacheManager::SerializeObject(std::vector<int64_t>{n}, Data("/nyx/mail/kept")); },
             [] {
                 const auto ids =
                     MailCacheManager::DeserializeObject<std::vector<int64_t>>(Data("/nyx/mail/kept"), true);
                 return ids && !ids->empty() ? std::to_string(ids->front()) : "";
             }},
        Kept{"a stored object", [] { return Data("/nyx/objects/kept"); },
             [](int64_t n) { CommonUtil::SerializeObject(Base::Value(n), Data("/nyx/objects/kept")); },
             [] {
                 const auto value = CommonUtil::DeserializeObject(Data("/nyx/objects/kept"));
                 return value ? std::to_string(value->AsInt()) : "";
             }},
        Kept{"a hot-update module", [] { return Data("/nyx/modules/kept.dll"); },
             [](int64_t n) {
                 Testing::SdkTest::Await(HotUpdateLoader::WriteAllBytesAsync(Data("/nyx/modules/kept.dll"),
                                                                             Base::ToBytes(std::to_string(n))));
             },
             [] {
                 const auto bytes =
                     Testing::SdkTest::Await(HotUpdateLoader::ReadFileBytesAsync(Data("/nyx/modules/kept.dll")));
                 return bytes ? std::string(Base::AsText(*bytes)) : "";
             }},
        Kept{"a game's file", [] { return GameFileUtilAndroid::GetWritePath("/game/kept.txt"); },
             [](int64_t n) { GameFileUtilAndroid::AppendFile("/game/kept.txt", std::to_string(n)); },
             [] { return GameFileUtilAndroid::ReadFile(GameFileUtilAndroid::GetWritePath("/game/kept.txt")); }},
    };
    return s_Files;
}

struct Harm {
    const char* What;
    std::function<void(const std::string& path)> Do;
};

const Harm Harms[] = {
    {"the file at mode 000", [](const std::string& path) { fs::permissions(path, fs::perms::none); }},
    {"its folder at mode 000",
     [](const std::string& path) { fs::permissions(fs::path(path).parent_path(), fs::perms::none); }},
    {"every folder up to the data folder at mode 000",
     [](const std::string& path) {
         // The loop ends on reaching the parent of the data folder, so the data folder itself is
         // changed too. A path outside it would never meet that end, hence the check first.
         const fs::path data = Application::PersistentDataPath();
         ASSERT_TRUE(path.starts_with(data.string() + "/")) << path;
         for (fs::path folder = fs::path(path).parent_path(); folder != data.parent_path();
              folder = folder.parent_path()) {
             // Inner folders come first: once an outer one is at mode 000, a process bound by
             // rights can no longer reach those inside it.
             fs::permissions(folder, fs::perms::none);
         }
     }},
};

// These become the last digit of a stored number, which tells the text from before the harm from
// the one written after it.
constexpr int64_t Before = 1, After = 2;

/// Each case's numbers grow with the case, as a time would: the account list names the latest sign-in.
int64_t Number(size_t file, size_t harm, int64_t which) {
    // For file 2 and harm 1, with three harms, this is 1000 + 10 * 7 + 1 = 1071 before and 1072
    // after. The factor of 10 keeps the numbers of different cases apart, so a number left by
    // another case is not taken for this one's.
    return 1000 + 10 * static_cast<int64_t>(file * std::size(Harms) + harm) + which;
}

using KeptFilesOfTheSdk = Testing::SdkTest;

// As a device's user, to whom rights count: every file that the SDK keeps, at mode 000 or in a folder at mode 000, is
// read as it was (what it held is ours and is not lost) and written again, and what is written then is there for the
// next launch. Before, several of them read as empty and were replaced with only the next change, or refused every
// write for ever.
TEST_F(KeptFilesOfTheSdk, AreReadAndWrittenAgainWhenTheirRightsOrTheirFoldersWereTakenFromTheirOwner) {
    const std::string role = Testing::ProcessRole();
    if (!role.empty()) {
        // A role such as "2:1:after the harm" holds the file, the harm and the step. The step's
        // text must match the one that the parent puts together below.
        const std::vector<std::string> parts = Base::Split(role, ":");
        const size_t file = std::stoul(parts.at(0)), harm = std::stoul(parts.at(1));
        const Kept& kept = KeptFiles().at(file);
        SCOPED_TRACE(std::string(kept.What) + ", " + Harms[harm].What);
        if (parts.at(2) == "after the harm") {
            // Must come before the write: it shows that the old content survived the loss of
            // rights. A search within the text is used because some files, like the log cache and
            // the game's file, are added to and hold both numbers.
            EXPECT_THAT(kept.Read(), HasSubstr(std::to_string(Number(file, harm, Before))));
            kept.Write(Number(file, harm, After));
        }
        // Both steps get here. In the first it reads back what this process has just written; in
        // the second, a new process, it finds the number only if it reached the disk.
        EXPECT_THAT(kept.Read(), HasSubstr(std::to_string(Number(file, harm, After))));
        // Keeps a child out of the loops below, which would harm the files again and start
        // children of their own.
        return;
    }
    for (size_t file = 0; file < KeptFiles().size(); ++file) {
        for (size_t harm = 0; harm < std::size(Harms); ++harm) {
            const Kept& kept = KeptFiles()[file];
            SCOPED_TRACE(std::string(kept.What) + ", " + Harms[harm].What);
            kept.Write(Number(file, harm, Before));
            // Makes sure that the number was in place before the harm, so that a failure in the
            // child is about the rights and not about this write.
            ASSERT_THAT(kept.Read(), HasSubstr(std::to_string(Number(file, harm, Before))));
            Harms[harm].Do(kept.Path());
            const std::string place = std::to_string(file) + ":" + std::to_string(harm) + ":";
            // The two runs depend on their order, as the second looks for what the first wrote. An
            // exit code of 0 means that the child's checks held; a failure is noted and the
            // remaining pairs still run.
            EXPECT_EQ(Testing::RunUnprivileged(place + "after the harm"), 0);
            EXPECT_EQ(Testing::RunUnprivileged(place + "at the next launch"), 0);
        }
    }
}

} // namespace
} // namespace NYX
