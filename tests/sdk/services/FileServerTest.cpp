/*
 * Exercises the SDK's file service from both ends: what callers are answered, what the test server
 * received and what was left in the avatar cache. A test seeds a picture with Service().SetAvatar
 * or injects a fault, starts a call, and then steps the SDK until the callback has answered,
 * because answers are awaited by stepping rather than by blocking. Cached pictures are shared
 * state on disk, so the first fixture deletes them before and after each test. The second fixture
 * logs nobody in and checks header, URL and size rules as well as the cache file format.
 */
#include "sdk/services/files/SDKFileServer.h"

#include "base/codec/Encoding.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "base/time/DateTime.h"
#include "devserver/services/files/FileService.h"
#include "platform/engine/Application.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/names/Names.h"
#include "sdk/manager/V3SDKManager.h"
#include "support/sdk/SdkServicesTest.h"
#include "support/sdk/SdkTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace NYX {
namespace {

using namespace testing;
using Files = SDKFileServer;

struct AvatarAnswer {
    bool Success = false;
    // The SDK's own result: 2000 for an answered request, 2001 for a failure. The HTTP status is
    // kept apart in Avatar->code, so a 404 can arrive with Success true and Code 2000.
    int Code = 0;
    std::string Message;
    // Check it before use after a failed download; the cut-off test allows both a null avatar and
    // one without data.
    AvatarPtr Avatar;
};

class FileServer : public Testing::SdkServicesTest {
protected:
    // m_Service is a member, so it is already built when this body runs and StartSdk is called.
    // Checks here use EXPECT because the ASSERT macros cannot be used in a constructor.
    FileServer() {
        ForgetCachedAvatars();
        // Broken downloads are reported, so that a test can see the report.
        Services().SetSwitch("upload_avatar_failed_log", true);
        EXPECT_TRUE(StartSdk().Success);
        LogIn();
        // A copy, so Character() keeps naming the character that logged in even after a test
        // changes the id in Hub().
        m_Character = Hub().CharacterInfo().CharacterId;
    }

    ~FileServer() override { ForgetCachedAvatars(); }

    /// The cache folder is found once for the run, in the first test's folder: each test starts without the files of
    /// those before it.
    static void ForgetCachedAvatars() {
        // An empty path means there is no folder to clear, and Delete must not be called with it.
        if (!Files::AvatarCacheFolder().empty()) {
            Base::Directory::Delete(Files::AvatarCacheFolder());
        }
    }

    [[nodiscard]] DevServer::FileService& Service() { return m_Service; }
    [[nodiscard]] const std::string& Character() const { return m_Character; }
    // Counts every matching request the server has recorded so far, whatever the character or
    // region. Tests that have downloaded before compare it with an earlier count.
    [[nodiscard]] size_t AvatarGets() { return Server().Requests("*/permanent/avatar").size(); }

    /// Asks for the avatar and steps until every answer has come.
    std::vector<AvatarAnswer> Download(const std::vector<std::string>& ids, int32_t region = 0) {
        // Shared with the callbacks, so the list outlives this function if an answer arrives after
        // the wait has given up.
        auto answers = std::make_shared<std::vector<AvatarAnswer>>();
        for (const std::string& id : ids) {
            Files::DownloadAvatar(
                id, region, [answers](bool success, int code, const std::string& message, const AvatarPtr& avatar) {
                    answers->push_back({success, code, message, avatar});
                });
        }
        EXPECT_TRUE(StepUntil([&] { return answers->size() == ids.size(); }, 60));
        return *answers;
    }
    // An empty id stands for the logged-in character. This overload uses region 0; to ask for
    // another region, pass a vector and the region.
    AvatarAnswer Download(const std::string& id = {}) {
        return Download(std::vector{id.empty() ? Character() : id})[0];
    }

    // Runs one upload and waits for its answer. The caller gets the callback as an argument and
    // places it wherever the tested method expects it. A missing message becomes empty text, while
    // missing data stays distinguishable as nullopt.
    Testing::SdkServicesTest::Answer Upload(const std::function<void(Files::V3UploadCallBack)>& upload) {
        std::optional<Answer> answer;
        upload([&](bool success, const std::optional<std::string>& message, const std::optional<std::string>& data) {
            // Checked on each call, so a method that reports both an error and a result fails here
            // instead of overwriting its first answer.
            EXPECT_FALSE(answer) << "A second answer.";
            answer = Answer{success, message.value_or(""), data};
        });
        EXPECT_TRUE(StepUntil([&] { return answer.has_value(); }, 60));
        return answer.value_or(Answer{});
    }

    struct AvatarsAnswer {
        bool Success = false;
        int Code = 0;
        AvatarsPtr Avatars;
    };
    // The counterpart of Upload for methods that answer with a code and avatars. The message is
    // dropped, so tests of these methods check the code.
    AvatarsAnswer UploadAvatars(const std::function<void(Files::AvatarsCallBack)>& upload) {
        std::optional<AvatarsAnswer> answer;
        upload([&](bool success, int code, const std::string&, const AvatarsPtr& avatars) {
            answer = AvatarsAnswer{success, code, avatars};
        });
        EXPECT_TRUE(StepUntil([&] { return answer.has_value(); }, 60));
        // Without an answer the result has Success false and Code 0, which differs from both 2000
        // and 2001.
        return answer.value_or(AvatarsAnswer{});
    }

private:
    DevServer::FileService m_Service{Server(), Gateway()};
    std::string m_Character;
};

TEST_F(FileServer, AMultipartAvatarUploadIsParsedByTheServerAndRefreshesTheCache) {
    const Base::Bytes first = DevServer::FileService::SamplePng(32, 32, 0xCC3333FF);
    Service().SetAvatar(Character(), first);
    // This download puts the old picture in the cache. Without it, the later check could not tell
    // a refreshed entry from a new one.
    ASSERT_EQ(Download().Avatar->data, first);

    const Base::Bytes picture = DevServer::FileService::SamplePng(48, 48, 0x33CC33FF);
    const AvatarsAnswer answer = UploadAvatars([&](auto callback) {
        Files::UploadUserAvatar(picture, callback, {}, std::nullopt,
                                std::vector{Files::FileCheckProvider::Aliyun, Files::FileCheckProvider::Google});
    });
    ASSERT_TRUE(answer.Success);
    EXPECT_EQ(answer.Code, 2000);
    ASSERT_TRUE(answer.Avatars && answer.Avatars->GetAvatar(0));
    EXPECT_THAT(answer.Avatars->GetEnAvatar()->url.value_or(""), EndsWith("/q9/" + Character() + "/permanent/avatar"));

    const std::vector<DevServer::FileService::Upload> uploads = Service().Uploads();
    ASSERT_THAT(uploads, SizeIs(1));
    EXPECT_EQ(uploads[0].Character, Character());
    // The providers are joined in the order the caller listed them, not in a fixed order.
    EXPECT_EQ(uploads[0].Fields.at("checker"), "aliyun,google");
    EXPECT_EQ(uploads[0].File.FileName, "image.jpeg") << "The file name follows the default type.";
    EXPECT_EQ(uploads[0].File.ContentType, "image/jpeg");
    EXPECT_EQ(Base::Bytes(uploads[0].File.Content.begin(), uploads[0].File.Content.end()), picture);
    EXPECT_THAT(uploads[0].Fields.at("client_id"), "q9:1.2.3");

    // Taken after the upload, so any GET made by the following download would show as a
    // difference.
    const size_t gets = AvatarGets();
    const AvatarAnswer cached = Download();
    EXPECT_EQ(cached.Message, "From cached.");
    EXPECT_EQ(cached.Avatar->data, picture) << "The upload refreshed the cached picture.";
    EXPECT_EQ(AvatarGets(), gets);
}

// The accepted uploads come first because the token is cleared halfway and stays cleared. The
// total of two is checked again afterwards, which proves that none of the refused calls reached
// the server.
TEST_F(FileServer, UploadsSendTheirFieldsAndAreRefusedWithoutACharacterToken) {
    const Base::Bytes bytes{1, 2, 3};
    Answer answer = Upload([&](auto callback) {
        Files::UploadChatImage(bytes, callback, {}, "", Files::FileCheckType::WeakCheck, std::nullopt, "room");
    });
    EXPECT_TRUE(answer.Success) << answer.Message;
    answer = Upload([&](auto callback) {
        Files::UploadLogFile(std::nullopt, callback, "log.txt", {}, "text/plain", "day",
                             std::vector{Files::FileCheckProvider::Google},
                             std::vector{Files::UploaderType::S3, Files::UploaderType::Oss});
    });
    EXPECT_TRUE(answer.Success) << answer.Message;
    const auto uploads = Service().Uploads();
    ASSERT_THAT(uploads, SizeIs(2));
    EXPECT_EQ(uploads[0].Path, "/cproxyapi/chat/image/upload");
    EXPECT_EQ(uploads[0].File.FileName, "image.png");
    EXPECT_EQ(uploads[0].File.ContentType, "image/png");
    EXPECT_EQ(uploads[0].Fields.at("check_type"), "WeakCheck");
    EXPECT_EQ(uploads[0].Fields.at("checker"), "") << "Sent even when empty.";
    EXPECT_EQ(uploads[0].Fields.at("dir_suffix"), "room");
    // Uploader types are joined like the providers: in the caller's order, lower case, separated
    // by a comma.
    EXPECT_EQ(uploads[1].Fields.at("uploader"), "s3,oss");
    EXPECT_EQ(uploads[1].File.FileName, "log.txt");
    EXPECT_TRUE(uploads[1].File.Content.empty()) << "Missing bytes count as empty.";

    // Refused while the token is still valid, so the message can come only from the check of the
    // type.
    answer = Upload([](auto callback) { Files::UploadChatFile(Base::Bytes{1}, "", callback, {}, "", std::nullopt); });
    EXPECT_FALSE(answer.Success);
    EXPECT_EQ(answer.Message, "dataMime is null or empty");

    GlobalUtil::SetCharacterJwtToken({});
    answer = Upload(
        [&](auto callback) { Files::UploadCharacterResource(bytes, callback, {}, "image/png", "", std::nullopt); });
    EXPECT_FALSE(answer.Success);
    EXPECT_EQ(answer.Message, "character JWTToken error!");
    // Avatar uploads report the missing token through their code, 2001, where the other uploads
    // give a message.
    const AvatarsAnswer avatar = UploadAvatars([](auto callback) {
        Files::UploadSystemAvatar("7", callback, Files::FileCheckType::NoCheck, std::nullopt, {});
    });
    EXPECT_FALSE(avatar.Success);
    EXPECT_EQ(avatar.Code, 2001);
    EXPECT_THAT(Service().Uploads(), SizeIs(2)) << "Nothing was sent without a token.";

    // Retired forms and a missing callback answer nothing harmful.
    answer = Upload([&](auto callback) {
        Files::UploadFile(bytes, callback, {}, "image/png", "", Files::FileCheckType::NoCheck, "", std::nullopt);
    });
    EXPECT_FALSE(answer.Success);
    EXPECT_THAT(answer.Message, HasSubstr("obsolete"));
    // There is no callback to observe, so the check is that the call and the two steps after it do
    // not crash.
    Files::UploadChatFile(bytes, "", nullptr, {}, "", std::nullopt);
    Step(2);
}

// Reads and writes of the token overlap on purpose. The test asks that every upload is answered,
// not that it succeeds, because some may carry a token the server does not know. A torn read would
// show as a crash or under a thread sanitizer.
TEST_F(FileServer, AnUploadStartedOnAnotherThreadReadsTheTokenWhileALoginReplacesIt) {
    const std::string token = GlobalUtil::CharacterJwtToken();
    constexpr int Uploads = 8;
    // Atomic, so that callbacks may count from whichever thread runs them.
    std::atomic<int> answers = 0;
    {
        // The jthread joins at the end of the enclosing block, so all uploads have been started
        // before the original token is put back.
        std::jthread uploader([&] {
            for (int i = 0; i < Uploads; ++i) {
                Files::UploadChatImage(
                    Base::Bytes{1}, [&](bool, const auto&, const auto&) { ++answers; }, {}, "",
                    Files::FileCheckType::WeakCheck, std::nullopt, "room");
            }
        });
        for (int i = 0; i < Uploads; ++i) {
            // Alternates between the token itself (i = 0, 2, ...) and the token with one x added
            // (i = 1, 3, ...), so each write changes both content and length. The last one, i = 7,
            // leaves the longer form, hence the restore after the block.
            GlobalUtil::SetCharacterJwtToken(token + std::string(i % 2, 'x'));
        }
    }
    GlobalUtil::SetCharacterJwtToken(token);
    EXPECT_TRUE(StepUntil([&] { return answers == Uploads; }, 120));
}

TEST_F(FileServer, SystemAvatarChoicesReachTheCache) {
    Service().SetAvatar(Character(), DevServer::FileService::SamplePng(8, 8, 0x808080FF));
    // Besides checking the starting value, this creates the cache entry that the following uploads
    // are to update.
    ASSERT_EQ(Download().Avatar->avatarId, "");
    AvatarsAnswer answer = UploadAvatars([](auto callback) {
        Files::UploadSystemAvatarAndFrame("12", "frame-3", callback, Files::FileCheckType::NoCheck, std::nullopt, {});
    });
    ASSERT_TRUE(answer.Success);
    // Reads the cache directly. A Download could hide a missing update by fetching from the
    // server.
    AvatarPtr cached = Files::LoadCachedAvatar(Character());
    EXPECT_EQ(cached->avatarId, "12");
    EXPECT_EQ(cached->avatarFrameId, "frame-3");
    EXPECT_EQ(Service().Uploads().back().Fields.at("avatar_id"), "12");

    // A missing frame id means "no frame": the server is sent no field at all, while the cached
    // entry has its former frame-3 replaced by empty text.
    answer = UploadAvatars([](auto callback) {
        Files::UploadSystemAvatarFrame(std::nullopt, callback, Files::FileCheckType::NoCheck, std::nullopt, {});
    });
    ASSERT_TRUE(answer.Success);
    EXPECT_FALSE(Service().Uploads().back().Fields.contains("avatar_frame_id")) << "No frame id, no field.";
    EXPECT_EQ(Files::LoadCachedAvatar(Character())->avatarFrameId, "") << "Cleared, and read back as empty.";
}

// The character must be fixed when the upload starts. If it were looked up when the reply comes,
// the new picture would be stored under the id switched to in between.
TEST_F(FileServer, TheProfileUploadRefreshesTheCharacterItStartedFor) {
    Service().SetAvatar(Character(), DevServer::FileService::SamplePng(8, 8, 0x808080FF));
    Download();
    const Base::Bytes picture = DevServer::FileService::SamplePng(24, 24, 0x10C0C0FF);
    std::optional<bool> done;
    Files::UploadAvatar(
        picture, [&](bool success, const auto&, const auto&) { done = success; }, {}, "image/png",
        Files::FileCheckType::StrongCheck, std::nullopt);
    const std::string first = Character();
    // Set before any step is taken, so the reply is handled while the new id is in place.
    Hub().CharacterInfo().CharacterId = "switched-to"; // a switch before the reply
    ASSERT_TRUE(StepUntil([&] { return done.has_value(); }, 60));
    EXPECT_TRUE(*done);
    EXPECT_EQ(Files::LoadCachedAvatar(first)->data, picture);
    EXPECT_FALSE(Files::LoadCachedAvatar("switched-to"));
    const auto upload = Service().Uploads().back();
    EXPECT_EQ(upload.Character, first);
    // No providers were passed. This method then fills in both, whereas UploadChatImage sends an
    // empty checker for the same argument.
    EXPECT_EQ(upload.Fields.at("checker"), "google,aliyun");
    EXPECT_EQ(upload.Fields.at("check_type"), "StrongCheck");
}

TEST_F(FileServer, TwoDownloadsOfOneAvatarShareOneGetAndARestartServesTheCache) {
    const Base::Bytes picture = DevServer::FileService::SamplePng(16, 16, 0x2040A0FF);
    Service().SetAvatar(Character(), picture);
    const std::vector<AvatarAnswer> answers = Download({Character(), Character()});
    ASSERT_EQ(AvatarGets(), 1u);
    // Integer division rounds the time down to the start of the UTC day: 100000 / 86400 * 86400
    // gives 86400. The URL thus stays the same all day.
    EXPECT_EQ(Server().Requests("*/permanent/avatar")[0].Field("nyxTimestamp"),
              std::to_string(Base::DateTime::UtcNow().ToUnixSeconds() / 86400 * 86400));
    ASSERT_THAT(answers, SizeIs(2));
    // Compares the pointers, not the contents.
    EXPECT_EQ(answers[0].Avatar, answers[1].Avatar) << "Both callers get the same avatar.";
    EXPECT_TRUE(answers[0].Success);
    EXPECT_EQ(answers[0].Avatar->code, 200);
    EXPECT_EQ(answers[0].Avatar->data, picture);
    const int64_t now = Base::DateTime::UtcNow().ToUnixSeconds();
    // The clock is read after the download, so the expiry lies at or below now + 3600. The lower
    // bound allows 100 seconds for the time spent in between.
    EXPECT_THAT(answers[0].Avatar->CacheExpiryTimeSec, AllOf(Gt(now + 3500), Le(now + 3600)))
        << "Last-Modified plus max-age.";

    // The cache lies in a file: what a new run reads is that file, not the memory.
    const std::optional<std::string> path = Files::FetchAvatarCacheFilePath(Character());
    ASSERT_TRUE(path && Base::File::Exists(*path));
    const AvatarAnswer cached = Download();
    EXPECT_EQ(cached.Message, "From cached.");
    EXPECT_EQ(cached.Avatar->data, picture);
    // A different object with the same picture: the entry was read from the file and is not the
    // one the download handed out.
    EXPECT_NE(cached.Avatar, answers[0].Avatar);
    EXPECT_EQ(AvatarGets(), 1u);

    // Another region's picture is no answer. Its download gets a GET of its own: had the shared one left its callers
    // waiting, this would join them and never be answered.
    Download(std::vector{Character()}, 1);
    EXPECT_EQ(AvatarGets(), 2u);
}

TEST_F(FileServer, ATruncatedCacheFileIsFetchedAgain) {
    const Base::Bytes picture = DevServer::FileService::SamplePng(16, 16, 0xA02040FF);
    Service().SetAvatar(Character(), picture);
    Download();
    const std::string path = Files::FetchAvatarCacheFilePath(Character()).value();
    Base::Bytes bytes = Base::File::ReadBytes(path);
    // The file ends with a 4-byte region and a 16-byte digest, so 20 bytes remove both. Cutting
    // exactly 16 would leave a valid file of the older form without a digest, which is accepted.
    bytes.resize(bytes.size() - 20);
    Base::File::WriteAtomic(path, bytes);

    const AvatarAnswer again = Download();
    EXPECT_EQ(AvatarGets(), 2u);
    EXPECT_EQ(again.Avatar->data, picture);
    EXPECT_EQ(Files::LoadCachedAvatar(Character())->data, picture) << "Written whole again.";
}

TEST_F(FileServer, AnAvatarCutOffHalfWayIsAFailureAndNothingOfItIsKept) {
    const Base::Bytes picture = DevServer::FileService::SamplePng(64, 64, 0x40A020FF);
    Service().SetAvatar(Character(), picture);
    // The connection is dropped after half the picture's size, so the client sees a body shorter
    // than announced.
    Server().Inject("*/permanent/avatar", DevServer::Fault{.DropAfter = picture.size() / 2});
    const AvatarAnswer cut = Download();
    EXPECT_FALSE(cut.Success);
    EXPECT_EQ(cut.Code, 2001);
    EXPECT_FALSE(cut.Avatar && cut.Avatar->data) << "no half picture is shown";
    EXPECT_FALSE(Files::LoadCachedAvatar(Character())) << "nor kept";

    // The next try, whole, is kept; a cut after it leaves the kept one to be served.
    Server().ClearFaults();
    EXPECT_EQ(Download().Avatar->data, picture);
    Server().Inject("*/permanent/avatar", DevServer::Fault{.DropAfter = picture.size() / 2});
    // Region 1 passes by the cached region 0 entry, so the request really meets the fault. Its
    // answer does not matter here; what counts is that the kept picture survives it.
    Download(std::vector{Character()}, 1);
    EXPECT_EQ(Files::LoadCachedAvatar(Character())->data, picture);
}

TEST_F(FileServer, AnUnchangedCacheFileIsServedFromMemoryAndAChangedOneIsReadAgain) {
    Service().SetAvatar(Character(), DevServer::FileService::SamplePng(8, 8, 0x10A010FF));
    Download();
    // The first download came from the server; this one comes from the cache and gives the object
    // to compare with the next.
    const AvatarAnswer first = Download();
    EXPECT_EQ(first.Message, "From cached.");
    EXPECT_EQ(Download().Avatar, first.Avatar) << "The file did not change, so it was not read again.";

    // Another writer replaces the file, as a second copy of the game on the device would.
    Avatar replaced = *first.Avatar;
    replaced.avatarId = "9";
    const std::string path = Files::FetchAvatarCacheFilePath(Character()).value();
    Base::File::WriteAtomic(path, AvatarIOManager::Encode(replaced));
    EXPECT_EQ(Download().Avatar->avatarId, "9");

    // The system empties the temporary folder.
    Base::File::Delete(path);
    const size_t gets = AvatarGets();
    // The id 9 lived only in the replaced file, so an empty id shows that neither the file nor the
    // memory copy was used.
    EXPECT_EQ(Download().Avatar->avatarId, "");
    EXPECT_EQ(AvatarGets(), gets + 1);
}

// Each stage uses an id of its own, because an answer cached by an earlier stage would keep the
// later request from being made.
TEST_F(FileServer, ErrorStatusesAndFailures) {
    // A missing avatar is kept, so the CDN is not asked again until it expires.
    AvatarAnswer missing = Download();
    EXPECT_TRUE(missing.Success);
    EXPECT_EQ(missing.Code, 2000);
    EXPECT_EQ(missing.Avatar->code, 404);
    EXPECT_FALSE(missing.Avatar->data);
    EXPECT_EQ(Download().Message, "From cached.");

    // A server error beside a fresh cache serves the cache; without one it is answered and not kept.
    const std::string other = "other-character";
    // The pattern contains the id, so the fault hits this character alone.
    Server().Inject("*/" + other + "/permanent/avatar", DevServer::Fault{.Status = 500});
    AvatarAnswer failed = Download(other);
    EXPECT_TRUE(failed.Success);
    EXPECT_EQ(failed.Avatar->code, 500);
    EXPECT_FALSE(Files::LoadCachedAvatar(other));

    // No answer at all is a failure, not a picture.
    Names::SharedInstance().TheFastCdnUrl = DeadUrl();
    failed = Download("third");
    EXPECT_FALSE(failed.Success);
    EXPECT_EQ(failed.Code, 2001);
    EXPECT_FALSE(Files::LoadCachedAvatar("third"));

    // With no base there is no URL to ask for, and the download fails with its own message before
    // any request.
    Names::SharedInstance().TheFastCdnUrl.clear();
    failed = Download("fourth");
    EXPECT_FALSE(failed.Success);
    EXPECT_EQ(failed.Message, "Generate file path invalid.");
    EXPECT_EQ(Files::GenerateUploadPath(0, "x.png", "def"), "def") << "No CDN base, no path.";
}

TEST_F(FileServer, AnEmptyBodyDespiteItsLengthIsAnsweredButNotCached) {
    // The handler announces 1024 bytes and sends none. The status stays 200, so the length is what
    // gives the broken download away.
    Server().Route("*/permanent/avatar", [](const DevServer::Request&) {
        DevServer::Response response;
        response.Headers.emplace_back("Content-Length", "1024");
        return response;
    });
    const AvatarAnswer answer = Download();
    EXPECT_EQ(answer.Avatar->code, 200);
    EXPECT_FALSE(Files::LoadCachedAvatar(Character())) << "A broken download is not kept.";

    // The report may come later than the download's answer, so it is waited for. ASSERT stops the
    // test before back() could be called on an empty list.
    ASSERT_TRUE(StepUntil([&] { return !Services().Reports().empty(); }, 60));
    const std::string report = PlainJSON::Serialize(Services().Reports().back());
    EXPECT_THAT(report, HasSubstr("NYX_AVATAR_DOWNLOAD_ABNORMAL"));
    EXPECT_THAT(report, HasSubstr("countryCode:US,contentLength:1024,dataLength:0,characterId:" + Character()))
        << "The device's country leads the report.";
}

TEST_F(FileServer, AnIdThatLeavesTheCacheFolderTouchesNothing) {
    const std::string cache = Files::AvatarCacheFolder();
    // Exactly the file that the id "../x" would reach if it were joined to the cache folder
    // unchecked. Its text is compared at the end to show that it was neither overwritten nor
    // deleted.
    const std::string outside = Base::Path::Combine(Base::Path::Combine(cache, ".."), "x");
    // The fixture deleted the folder and nothing has been downloaded yet, so it must be created
    // before a path can go through it.
    Base::Directory::Create(cache);
    Base::File::WriteAtomic(outside, std::string_view("keep"));
    // The length 3 keeps the zero byte inside the string; without it the literal would end at "x",
    // an ordinary id. The backslash form matters where that character separates folders.
    for (const std::string& id : std::vector<std::string>{"../x", "a/b", "..", ".", std::string("x\0y", 3), "a\\b"}) {
        EXPECT_FALSE(Files::FetchAvatarCacheFilePath(id)) << id;
        EXPECT_FALSE(Files::LoadCachedAvatar(id));
        EXPECT_FALSE(Files::RemoveCacheAvatar(id));
        EXPECT_FALSE(Files::CacheAvatar(id, std::make_shared<Avatar>()));
    }
    // Such an id is refused before anything is asked, and one that could add a query or a fragment is escaped. Only
    // the avatar route is counted: the SDK's own background requests may reach the server meanwhile.
    const size_t asked = Server().Requests("*/permanent/avatar").size();
    for (const std::string& id : {std::string("../x"), std::string("a/b"), std::string("..")}) {
        const AvatarAnswer refused = Download(id);
        EXPECT_FALSE(refused.Success) << id;
        EXPECT_EQ(refused.Code, 2001);
    }
    EXPECT_EQ(Base::File::ReadText(outside), "keep");
    EXPECT_EQ(Server().Requests("*/permanent/avatar").size(), asked);
    // Unescaped, the ? would begin the query with a parameter a, and the # would cut off the rest
    // of the URL as a fragment. Escaped, they become %3f and %23, and = becomes %3d.
    const AvatarAnswer odd = Download("7?a=b#");
    EXPECT_TRUE(odd.Success);
    const auto gets = Server().Requests("*/permanent/avatar");
    // One request in total, so the three refused ids added none.
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_THAT(gets[0].Target, HasSubstr("/7%3fa%3db%23/permanent/avatar?nyxTimestamp="));
    EXPECT_EQ(gets[0].Parameters.count("a"), 0u);
}

// Needs neither a login nor the file service of the test server, since the rules are called
// directly.
class FileServerRules : public Testing::SdkTest {};

TEST_F(FileServerRules, PathsUrlsAndHeaders) {
    EXPECT_EQ(
        Files::ConvertCheckProviders(std::vector{Files::FileCheckProvider::Google, Files::FileCheckProvider::Aliyun}),
        "google,aliyun");
    EXPECT_EQ(Files::ConvertCheckProviders(std::nullopt), "");
    EXPECT_EQ(Files::ImageFileName("image/jpeg"), "image.jpeg");
    // The type is compared with case, so an unknown spelling falls back to the png name.
    EXPECT_EQ(Files::ImageFileName("image/JPEG"), "image.png");

    // Builds the two headers in different shapes: one as a list under its usual capitals, the
    // other as plain text under a lower-case name. The parser must accept both.
    const auto headers = [](std::string modified, std::string control) {
        return std::optional(Base::ValueMap{{"Last-Modified", Base::ValueList{modified}}, {"cache-control", control}});
    };
    const int64_t modified = 784111777; // Sun, 06 Nov 1994 08:49:37 GMT
    // The expiry is Last-Modified plus max-age, for example 784111777 + 600 = 784112377; anything
    // unusable returns the fallback -1. Lower-case "max-age" must occur somewhere, but the value
    // is then taken from the first match in any case, so "MAX-AGE=0,max-age=5" adds 0. The largest
    // 64-bit value is refused, as adding it to the date would overflow.
    const struct {
        std::string Modified;
        std::string Control;
        int64_t Expected;
    } cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", "public, max-age=600", modified + 600},
        {"Sun, 06 Nov 1994 08:49:37 GMT", "MAX-AGE=0,max-age=5", modified},
        {"Sun, 06 Nov 1994 08:49:37 GMT", "MAX-AGE=5", -1}, // "max-age" must appear in this case
        {"Sun, 06 Nov 1994 08:49:37 GMT", "Max-Age=7, max-age", modified + 7},
        {"Sun, 06 Nov 1994 08:49:37 GMT", "max-age=-5", -1},
        {"Sun, 06 Nov 1994 08:49:37 GMT", "max-age=soon", -1},
        {"Sun, 06 Nov 1994 08:49:37 GMT", "max-age=9223372036854775807", -1},
        {"Mon, 06 Nov 1994 08:49:37 GMT", "max-age=600", -1}, // wrong weekday
        {"06 Nov 1994 08:49:37 GMT", "max-age=600", -1},
        {"", "max-age=600", -1},
    };
    for (const auto& [lastModified, control, expected] : cases) {
        EXPECT_EQ(Files::ParseExpireTimeFromHeader(headers(lastModified, control), -1), expected)
            << lastModified << " / " << control;
    }

    // Despite the name, the value is the start of the current period, not a random number.
    EXPECT_EQ(Files::GetRandomTimeStamp() % 86400, 0) << "Without a configuration, the day start.";
    auto app = std::make_shared<SDKAppInfo>();
    app->FileServerConfig = FileServerConfig{}; // a new configuration: -1 seconds, no whole hour
    V3SDKManager::Instance().appInfo = app;
    EXPECT_EQ(Files::GetRandomTimeStamp() % 86400, 0);
    // Changes the object already installed in the manager; the next call sees the new duration
    // without a restart.
    app->FileServerConfig->AvatarExpireDuration = 3600;
    // With 3600 seconds the time is rounded down to the hour: 7300 becomes 7200.
    EXPECT_EQ(Files::GetRandomTimeStamp(), Base::DateTime::UtcNow().ToUnixSeconds() / 3600 * 3600);

    Names::SharedInstance().TheFastCdnUrl = "https://fast.example//img";
    // The scheme and host are replaced, the base's path is put in front with its double slash
    // reduced, and the fragment is dropped. Spaces, non-ASCII bytes and | are escaped, but an
    // existing %41 is neither decoded nor escaped twice. Relative and empty URLs come back
    // unchanged.
    const std::pair<std::string, std::string> urls[] = {
        {"http://slow.example/a/b.png?s=1#frag", "https://fast.example/img/a/b.png?s=1"},
        {"http://slow.example/a b/\xC3\xBC%41.png?q=a b|c", "https://fast.example/img/a%20b/%C3%BC%41.png?q=a%20b%7Cc"},
        {"relative/b.png", "relative/b.png"},
        {"", ""},
    };
    for (const auto& [url, expected] : urls) {
        EXPECT_EQ(Files::ReplaceImageUrlHost(url), expected) << url;
    }
    // The limit applies to the decoded bytes and excludes 1 MiB itself: 1048575 bytes pass
    // although their Base64 text has 1398100 characters. Text that cannot be decoded is refused.
    EXPECT_TRUE(Files::CheckImageSize(Base::ToBase64(Base::Bytes(1048575))));
    EXPECT_FALSE(Files::CheckImageSize(Base::ToBase64(Base::Bytes(1048576))));
    EXPECT_FALSE(Files::CheckImageSize("not base64!"));
}

TEST_F(FileServerRules, TheCacheFileFormatRoundTripsAndRefusesShortFiles) {
    Avatar avatar;
    avatar.code = 200;
    avatar.url = "https://cdn/x";
    avatar.avatarId = std::nullopt;
    avatar.avatarFrameId = "f";
    avatar.data = Base::Bytes{9, 8, 7};
    // Needs more than 32 bits, so an expiry stored too narrowly would not come back equal.
    avatar.CacheExpiryTimeSec = int64_t(1) << 40;
    avatar.Region = 1;
    const Base::Bytes encoded = AvatarIOManager::Encode(avatar);
    const std::string path = Base::Path::Combine(Engine::Application::TemporaryCachePath(), "avatar");
    Base::Directory::Create(Engine::Application::TemporaryCachePath());
    AvatarIOManager::Instance().WriteAvatarToFile(avatar, path);
    const AvatarPtr read = AvatarIOManager::Instance().ReadAvatarFromFile(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->url, avatar.url);
    EXPECT_EQ(read->avatarId, "") << "Nothing is read back as empty text.";
    EXPECT_EQ(read->data, avatar.data);
    EXPECT_EQ(read->CacheExpiryTimeSec, avatar.CacheExpiryTimeSec);
    EXPECT_EQ(read->Region, 1);
    // An empty file, one that ends inside the first four-byte field, and one that lacks just the
    // last digest byte.
    for (size_t length : {size_t(0), size_t(3), encoded.size() - 1}) {
        Base::File::WriteAtomic(path, Base::ByteView(encoded).first(length));
        EXPECT_FALSE(AvatarIOManager::Instance().ReadAvatarFromFile(path)) << length;
    }
    Base::Bytes huge = encoded;
    // The count follows the 4-byte code. The bytes FF FF FF 7F, lowest first, make 2147483647,
    // while the real url has 13 characters.
    huge[4] = 0xFF; // the url's count, now far past the end
    huge[5] = 0xFF;
    huge[6] = 0xFF;
    huge[7] = 0x7F;
    Base::File::WriteAtomic(path, huge);
    EXPECT_FALSE(AvatarIOManager::Instance().ReadAvatarFromFile(path));

    // A changed picture, a zeroed file and one with bytes past the digest are refused; a file written before the
    // digest, which ends at the region, is read.
    Base::Bytes changed = encoded;
    // Counted from the end: 16 bytes of digest, then 12 for the expiry (8) and the region (4). The
    // three picture bytes lie before these, and 2 further back is the middle one, so 8 becomes 9.
    // Every length stays valid and the digest alone can reveal the change.
    changed[encoded.size() - 16 - 12 - 2] ^= 0x01;
    Base::Bytes longer = encoded;
    longer.push_back(0);
    for (const Base::Bytes& bytes : {changed, Base::Bytes(encoded.size(), 0), longer}) {
        Base::File::WriteAtomic(path, bytes);
        EXPECT_FALSE(AvatarIOManager::Instance().ReadAvatarFromFile(path));
    }
    // Removes exactly the digest. Such a file carries no check of its content, but it must stay
    // readable so that existing caches keep working.
    Base::File::WriteAtomic(path, Base::ByteView(encoded).first(encoded.size() - 16));
    ASSERT_TRUE(AvatarIOManager::Instance().ReadAvatarFromFile(path));
    EXPECT_EQ(AvatarIOManager::Instance().ReadAvatarFromFile(path)->data, avatar.data);
}

} // namespace
} // namespace NYX
