/*
 * Checks logging from the masking of secrets to the file on disk: MaskSecrets is tried alone, then
 * lines go through LogUtil and the NYX macros to the console and into LogCache, which buffers them
 * for a file named after the UTC day. The fixture's tests share that cache, one folder and a
 * simulated clock that starts at noon on 2024-06-15, so the file name is fixed. Buffered lines
 * show on disk only after a flush, which DayLog, a minute of frames or quitting brings about.
 */
#include "base/codec/Compression.h"
#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/text/Strings.h"
#include "host/simulated/java/Script.h"
#include "host/simulated/studio/SdkCore.h"
#include "platform/engine/Application.h"
#include "platform/engine/KeptWrites.h"
#include "platform/engine/Preferences.h"
#include "sdk/core/log/LogCache.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/log/Secrets.h"
#include "sdk/manager/Lifecycle.h"
#include "support/main/NoSpace.h"
#include "support/sdk/SdkTest.h"

namespace NYX {
namespace {

using Base::DateTime;
using Engine::LogType;
using namespace testing;

TEST(MaskSecrets, HidesNamedValuesAndKeepsTheRest) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"jwt":"a.b","id":7,"id_token" : "c\"d\\","x":"y"})", R"({"jwt":"#","id":7,"id_token" : "#","x":"y"})"},
        {R"({"emailCode":1234,"idcard":"11X","phone_password":"a b"})",
         R"({"emailCode":#,"idcard":"#","phone_password":"#"})"},
        {R"({"token":null,"jwt":"","device_token_duration":5,"secret":{"pay_token":"p"}})",
         R"({"token":null,"jwt":"","device_token_duration":5,"secret":{"pay_token":"#"}})"},
        {"http://h/r?appid=1&refresh_token=abc&secret=s%20t&n=2", "http://h/r?appid=1&refresh_token=#&secret=#&n=2"},
        {R"({"url":"h?token=","jwt":"j"})", R"({"url":"h?token=","jwt":"#"})"},
        {"JWTToken = abc\nNickName = Ann\n", "JWTToken = #\nNickName = Ann\n"},
        {"ok, ServerAuthCode: 4/0Ad, code: 2000", "ok, ServerAuthCode: #, code: 2000"},
        {"Authorization: Bearer abc.def rest", "Authorization: Bearer # rest"},
        {R"({"password":"cut off)", R"({"password":"#)"},
        {"token=", "token="},
        {R"({"s3_sk":"k","upload_url":"http://h/?a=1&Signature=s","id":1})",
         R"({"s3_sk":"#","upload_url":"#","id":1})"},
        {R"({"verification_code":"1234","quolba_app_key":"q","client_key":"c","ext_info":"{\"access_token\":\"t\"}"})",
         R"({"verification_code":"#","quolba_app_key":"#","client_key":"#","ext_info":"{\"access_token\":\"#\"}"})"},
        {R"({"receipt":"r","inapp_data_signature":"s","order_id":"o"})",
         R"({"receipt":"#","inapp_data_signature":"#","order_id":"o"})"},
        {"client_order_id=o&signature=s&receipt=r&env=live", "client_order_id=o&signature=#&receipt=#&env=live"},
    };
    for (const auto& [text, masked] : cases) {
        EXPECT_EQ(MaskSecrets(text), Base::Replace(masked, "#", SecretMask));
    }
}

TEST(MaskSecrets, ReachesIntoJsonNestedInStrings) {
    // Each level writes the JSON so far as a string value of the next, which escapes its quotes
    // and backslashes once more. The loop lowers depth before the body reads it: for depth 2, n is
    // 1 in the inner wrapper and 0 in the outer.
    const auto nest = [](const std::string& secret, int depth) {
        std::string json = Base::Json::Write(Base::ValueMap{{"access_token", secret}, {"name", "Ann"}});
        while (depth-- > 0) {
            json = Base::Json::Write(Base::ValueMap{{"ext_info", json}, {"n", depth}});
        }
        return json;
    };
    for (int depth = 0; depth < 4; ++depth) {
        EXPECT_EQ(MaskSecrets(nest("quote\" and backslash\\", depth)), nest(SecretMask, depth));
    }
}

class SdkLog : public Testing::SdkTest {
protected:
    static LogCache& Cache() { return LogCache::Instance(); }
    static std::string Folder() { return Engine::Application::PersistentDataPath() + "/nyx/log"; }
    static std::string Path() { return Folder() + "/log_20240615.log"; }
};

TEST_F(SdkLog, EvaluatesNothingWhileOff) {
    int evaluated = 0;
    NYX_LOG("{0}", ++evaluated);
    EXPECT_EQ(evaluated, 0);
    LogUtil::SetCollectLogEnable(true);
    NYX_LOG("{0}", ++evaluated);
    EXPECT_EQ(evaluated, 1);
    // The second line was evaluated, yet collecting without the internal log keeps it off the
    // console.
    EXPECT_THAT(Messages(LogType::Log), ElementsAre("[sdknyx] enable sdknyx collect log"));
}

TEST_F(SdkLog, WritesMaskedLinesToConsoleAndFile) {
    EnableLogs();
    ClearLog();
    AdvanceClock(1.025);
    LogUtil::I()->Log("{jwt=abc}", "HttpStats");
    LogUtil::I()->LogSocket("ping");
    LogUtil::I()->Log("{0} left", Base::ValueList{3});
    NYX_WARNING("careful");
    NYX_ERROR("broken");

    EXPECT_THAT(Messages(LogType::Log),
                ElementsAre("[sdknyx]HttpStats: {jwt=******}", "[sdknyx][socket]: ping", "3 left"));
    // An error reaches the console as a warning; the file still tells the two apart.
    EXPECT_THAT(Messages(LogType::Warning), ElementsAre("careful", "broken"));
    // The socket line and the formatted one do not reach the file, where the warning directly
    // follows the first line, and the HttpStats tag is left out there too.
    const std::string log = DayLog();
    EXPECT_THAT(log, StartsWith("[UTC 2024-06-15 12:00:01.025] [Information] [sdknyx] {jwt=******}\n"
                                "[UTC 2024-06-15 12:00:01.025] [Warning] [sdknyx] careful\n"
                                "[UTC 2024-06-15 12:00:01.025] [Error] [sdknyx] broken\n -at "));
    EXPECT_THAT(log, Not(EndsWith("\n")));
    // Eleven pieces are the text before the first stack frame and at most ten frames.
    EXPECT_LE(Base::Split(log, " -at ").size(), 11u);
}

TEST_F(SdkLog, TakesTheJavaLibrarysLinesAndDoesWithoutIt) {
    LogUtil::SetInternalLogEnable(true);
    LogUtil::AddNativeLog();
    Simulated::WriteNativeLog("from java");
    Settle();
    EXPECT_TRUE(Logged("[sdknyx]: from java"));

    // The Java side now fails on setEnable; switching off must still take effect here, after which
    // I() gives null.
    Simulated::ScriptFailure(Simulated::DebugClass, "setEnable", "gone");
    LogUtil::SetInternalLogEnable(false);
    EXPECT_EQ(LogUtil::I(), nullptr);
}

TEST_F(SdkLog, FlushesAfterAMinuteAndOnQuit) {
    LogUtil::SetCollectLogEnable(true);
    StartPump();
    // A delegator whose object was destroyed is made again.
    NYXLifeCycleDelegator::CheckInstance();
    Engine::DestroyImmediate(NYXLifeCycleDelegator::Instance()->GetSceneObject());
    EXPECT_FALSE(NYXLifeCycleDelegator::IsCreated());
    NYXLifeCycleDelegator::CheckInstance();
    ASSERT_TRUE(NYXLifeCycleDelegator::IsCreated());
    // 59 frames of one second stay short of the minute, so nothing is on disk yet; two more pass
    // it.
    Step(59, 1);
    Settle();
    EXPECT_FALSE(Base::File::Exists(Path()));
    Step(2, 1);
    Settle();
    EXPECT_THAT(Base::File::ReadText(Path()), HasSubstr("Start register new Update."));

    NYX_LOG("last words");
    Engine::Application::Shutdown();
    EXPECT_THAT(Base::File::ReadText(Path()), EndsWith("last words\n"));
}

TEST_F(SdkLog, KeepsBufferedLinesWhenAFlushFails) {
    LogUtil::SetCollectLogEnable(true);
    // Fills the buffer exactly, so a further line needs a flush first, and on a full disk that
    // line is lost rather than the buffered ones.
    const std::string full(LogCache::MAX_CACHE_SIZE, 'a');
    Cache().WriteLog(full);
    {
        const Testing::NoSpace noSpace;
        Cache().WriteLog("dropped");
    }
    // Clearing removes what is on disk but not the buffer: the text held since the failed flush
    // still comes out first below.
    Cache().ClearAllLog();
    EXPECT_FALSE(Base::Directory::Exists(Folder()));

    Cache().WriteLog("kept");
    Cache().WriteLog(full + "too long");
    EXPECT_TRUE(DayLog() == full + "kept");
}

// Lines that a full disk refused are tried again by themselves, so that a kill once there is space again keeps them,
// though no further line or flush comes.
TEST_F(SdkLog, LinesTheDiskRefusedLandOnceThereIsSpaceWithNoFurtherFlush) {
    LogUtil::SetCollectLogEnable(true);
    Cache().WriteLog("refused\n");
    // What is on the disk, without the flush that DayLog makes.
    const auto onDisk = [] { return Base::File::Exists(Path()) ? Base::File::ReadText(Path()) : std::string(); };
    {
        const Testing::NoSpace full;
        Cache().FlushAndWait();
        AdvanceClock(3 * Engine::KeptWrites::RetrySeconds);
        EXPECT_THAT(onDisk(), Not(HasSubstr("refused")));
    }
    // One interval is enough, so the tries that failed meanwhile have not stretched the wait.
    AdvanceClock(Engine::KeptWrites::RetrySeconds);
    EXPECT_THAT(onDisk(), HasSubstr("refused\n"));
}

TEST_F(SdkLog, SwitchesItselfOffAtTheFileLimit) {
    EnableLogs();
    // These 11 bytes meet a file with room for 10, so the flush would pass the limit by one byte.
    Cache().WriteLog("eleven byte");
    Base::File::WriteAtomic(Path(), "");
    std::filesystem::resize_file(Path(), LogCache::MAX_FILE_CACHE_SIZE - 10);
    Await(Cache().Flush());
    EXPECT_FALSE(LogUtil::GetCollectLogEnable());
    EXPECT_TRUE(Logged("Log cache file size is too large, not write now."));

    // The refused flush kept its text: with the large file gone and collecting on again, it is
    // written whole.
    Base::File::Delete(Path());
    LogUtil::SetCollectLogEnable(true);
    EXPECT_EQ(DayLog(), "eleven byte");
}

TEST_F(SdkLog, LosesNoLineOfManyThreads) {
    constexpr int Threads = 8;
    constexpr int Lines = 500;
    const std::string padding(1000, '.');
    LogUtil::SetCollectLogEnable(true);
    {
        std::vector<std::jthread> writers;
        for (int id = 0; id < Threads; ++id) {
            writers.emplace_back([&, id] {
                for (int line = 0; line < Lines; ++line) {
                    Cache().WriteLog(Base::Format("{0} {1} {2}\n", id, line, padding));
                    if (id == 0 && line % 200 == 0) {
                        Cache().FlushAndWait();
                    }
                }
            });
        }
    }
    // The writers were joined at the end of the block above. Lines of different threads may
    // interleave, but those of one thread must keep their order, so this holds the line number
    // expected next from each.
    std::array<int, Threads> next{};
    for (const std::string& line : Base::SplitLines(DayLog())) {
        const int id = line.at(0) - '0';
        ASSERT_EQ(line, Base::Format("{0} {1} {2}", id, next.at(id)++, padding));
    }
    EXPECT_THAT(next, Each(Lines));
}

TEST_F(SdkLog, DeletesOnlyExpiredFiles) {
    Base::Directory::Create(Folder());
    for (const char* name : {"log_20240610.log", "log_20240610.zip", "log_20240611.log", "log_20241399.log", "x"}) {
        Base::File::WriteAtomic(Folder() + "/" + name, "");
    }
    // Reaching the cache sets off the clean-up, so the files must be there first. On 15 June those
    // of the 10th go and that of the 11th stays; 20241399 is no date, so its file is kept.
    Cache();
    EXPECT_THAT(Base::Directory::Files(Folder()),
                ElementsAre(EndsWith("20240611.log"), EndsWith("20241399.log"), EndsWith("/x")));
}

TEST_F(SdkLog, CompressesADayAndRemembersServedRequests) {
    EXPECT_EQ(Await(Cache().CompressLog(Path())), "");
    Base::File::WriteAtomic(Path(), "lines");
    const std::string zip = Await(Cache().CompressLog(Path()));
    EXPECT_EQ(zip, Cache().GetCacheZipPath(DateTime::UtcNow()));
    EXPECT_EQ(Base::Inflate(Base::File::ReadBytes(zip), Base::DeflateFormat::Gzip, 100), Base::ToBytes("lines"));
    EXPECT_TRUE(Cache().DeleteCacheLog(DateTime::UtcNow()));
    EXPECT_THAT(Base::Directory::Files(Folder()), ElementsAre(Path()));

    EXPECT_TRUE(Cache().GetIsUploaded(""));
    // The ids are kept as one comma-separated text, a repeated one once. They are matched whole: 1
    // is not found, though 12 contains it.
    for (const char* id : {"12", "7", "12"}) {
        Cache().TagUploadTask(id);
    }
    EXPECT_TRUE(Cache().GetIsUploaded("7"));
    EXPECT_FALSE(Cache().GetIsUploaded("1"));
    EXPECT_EQ(Engine::Preferences::GetString(LogCache::CACHE_UPLOAD_TAG_KEY), ",12,7");
}

} // namespace
} // namespace NYX
