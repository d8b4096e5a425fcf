#include "base/crypto/Digest.h"
#include "base/io/File.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/collector/CollectorServerUtil.h"
#include "sdk/core/collector/HttpStatsManager.h"
#include "sdk/core/collector/NetStats.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/log/LogCache.h"
#include "sdk/core/log/LogUtil.h"
#include "support/sdk/OnlineSdkTest.h"

namespace {

using namespace NYX;
using Collector = Testing::OnlineSdkTest;

TEST_F(Collector, SignsValuesInDictionaryOrder) {
    const TextMap form{{"c", "5"}};
    EXPECT_EQ(CollectorServerUtil::GenerateReqSign("http://h/p?B=2&a=1&c=9&a=%33", &form, "body"),
              Base::Md5Hex(std::string("1,325body") + LogSecretKey));
}

TEST_F(Collector, TakesEachKeyStepOnceDespiteARefusal) {
    Services().SetSwitch("enable_batchlog", "TRUE");
    Discover();
    Server().Inject("*/batchupload", {.Status = 503});
    for (int i = 0; i < 7; ++i) {
        UploadLogUtil::Instance().UploadKeyLogs(std::to_string(i), R"({"jwt":"s3cr3t"})");
    }
    ASSERT_TRUE(StepUntil([&] { return Services().KeySteps().size() >= 7; }, 120, 0.05));
    const Base::ValueList steps = Services().KeySteps();
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i]["action"].AsText(), std::to_string(i));
        EXPECT_EQ(steps[i]["message"].AsText(), R"({"jwt":"******"})");
    }
    EXPECT_EQ(Server().Requests("*/batchupload").size(), 3u);
}

TEST_F(Collector, ARequestedDayLogArrivesFreshlyCompressed) {
    EnableLogs();
    NYX_LOG("an early line");
    const std::string before = DayLog();
    const std::string stale = LogCache::Instance().GetCacheZipPath(Base::DateTime::UtcNow());
    Base::File::WriteAtomic(stale, "half written");
    Services().RequestDayLog("7", "20240615");
    Discover();
    ASSERT_TRUE(StepUntil([] { return LogCache::Instance().GetIsUploaded("7"); }));
    EXPECT_THAT(Services().DayLog("7"), testing::StartsWith(before));
    EXPECT_THAT(DayLog(), testing::StartsWith(Services().DayLog("7")));
    EXPECT_FALSE(Base::File::Exists(stale));
}

TEST_F(Collector, StatisticsOfEarlierRunsAreSentOrExpired) {
    Discover();
    const std::string own = NetStats::CacheHelper::GetCacheFilePath();
    Await(NetStats::CacheHelper::Shared().WriteToFileIfNeed());
    const int64_t start = std::stoll(NetStats::CacheHelper::CurProcessStatsFileName());
    for (const std::string& name : {std::to_string(start - 1), std::to_string(start - 604800000),
                                    std::to_string(INT64_MIN), std::string("stats.json")}) {
        Base::File::Copy(own, GlobalUtil::sHttpStatsPath() + "/" + name);
    }
    HttpStatsManager::UploadFileIfNeed();
    StepFor(181, 1);
    ASSERT_TRUE(StepUntil([] { return Base::Directory::Files(GlobalUtil::sHttpStatsPath()).size() == 1; }));
    EXPECT_TRUE(Base::File::Exists(own));
    const Base::ValueList records = Services().Statistics();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["service"].AsText(), "name");
    EXPECT_EQ(records[0]["result"].AsText(), "Succeed");
}

} // namespace
