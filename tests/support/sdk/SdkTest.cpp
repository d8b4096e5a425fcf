#include "support/sdk/SdkTest.h"

#include "base/io/File.h"
#include "base/text/Strings.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/Install.h"
#include "platform/engine/Application.h"
#include "sdk/RegisterTypes.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/log/LogCache.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/manager/V3SDKManager.h"
#include "support/assets/Assets.h"

namespace Testing {
namespace {

bool WaitForOtherThreads() {
    return Simulated::DeviceThreads::WaitUntilIdle() && Base::ThreadPool::WaitUntilIdle(std::chrono::minutes(1));
}

} // namespace

SdkTest::SdkTest() {
    Simulated::Install();
    NYX::RegisterTypes();
    WriteSettings<NYX::SDKSettings>(Base::Format(R"({{"LogSecretKey": "{0}"}})", LogSecretKey));
}

SdkTest::~SdkTest() {
    // A flush that is under way would write into the scratch folder while it is being removed.
    Base::ThreadPool::WaitUntilIdle(std::chrono::seconds(5));
}

void SdkTest::StartPump() {
    NYX::V3SDKManager::Instance().RegisterUpdate();
}

void SdkTest::Settle() {
    EXPECT_TRUE(WaitForOtherThreads());
    StepFor(NYX::V3SDKManager::UpdateFrequency + FrameTime);
}

void SdkTest::EnableLogs() {
    NYX::LogUtil::SetInternalLogEnable(true);
    NYX::LogUtil::SetCollectLogEnable(true);
}

std::string SdkTest::DayLog() {
    NYX::LogCache& cache = NYX::LogCache::Instance();
    cache.FlushAndWait();
    return std::string(Base::AsText(cache.GetCacheLogData(Base::DateTime::UtcNow())));
}

std::vector<std::string> SdkTest::FilesContaining(std::string_view text) {
    std::vector<std::string> files =
        Base::Directory::Files(Engine::Application::PersistentDataPath(), "*", Base::Directory::Depth::Recursive);
    std::erase_if(files, [&](const std::string& path) {
        return !Base::Contains(Base::AsText(Base::File::ReadBytes(path)), text);
    });
    return files;
}

} // namespace Testing
