#include "support/sdk/SdkTest.h"

#include "base/io/File.h"
#include "base/text/Strings.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/Install.h"
#include "host/simulated/java/StandIn.h"
#include "platform/engine/Application.h"
#include "sdk/RegisterTypes.h"
#include "sdk/account/AccountStepsLinks.h"
#include "sdk/chat/EditorWebSocket.h"
#include "sdk/chat/WsChatManager.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/SessionSnapshot.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/log/LogCache.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/names/Names.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/core/storage/RealmManager.h"
#include "sdk/manager/V3SDKManager.h"
#include "sdk/pay/PayHooks.h"
#include "sdk/services/mail/ChatHooks.h"
#include "sdk/services/push/PushHooks.h"
#include "support/assets/Assets.h"

#include <atomic>
#include <memory>

namespace Testing {
namespace {

bool WaitForOtherThreads() {
    return Simulated::DeviceThreads::WaitUntilIdle() && Base::ThreadPool::WaitUntilIdle(std::chrono::minutes(1));
}

/// The payment settings, the Play services' retries and consumptions and the rate guard's times (the calendar starts
/// again with each test, so a call's last time would find the next test's first call too quick), which the SDK keeps in
/// fields of their own rather than in its run state.
void ForgetPaymentFields() {
    NYX::GlobalUtil::sPayConfig = nullptr;
    NYX::GlobalUtil::sGooglePlayServiceCheck = false;
    NYX::GlobalUtil::sInitGoogleServiceConnectRetryCount = 0;
    NYX::GlobalUtil::sIsGetProductListDisconnectRetry = false;
    NYX::GlobalUtil::sIsBuyItemDisconnectRetry = false;
    NYX::GlobalUtil::sGooglePayConsumeCache.clear();
    NYX::GlobalUtil::sApiInvokedTimeCache.clear();
    NYX::GlobalUtil::ExtraCountryCode.clear();
}

/// The hooks that the SDK fills once as it registers its types, as they are then: a test that puts a recorder or
/// nothing in one would leave it there for every later test.
void ConnectHooksAgain() {
    NYX::ConnectAccountSteps();
    NYX::ConnectSessionHooks();
    NYX::Chat::ConnectMailHooks();
    NYX::ConnectPayHooks();
    NYX::ConnectPushHooks();
}

/// The chat's core lives for the run and keeps the transport and the stores last put in it: after a test that put in
/// scripted ones, every later login would go over them and never be answered. Each test starts as at launch: the
/// desktop socket closed (a close that an earlier test queued is dropped with the main thread's queue) and taken at
/// first use, and no stores, which the chat's client makes afresh.
void ForgetChatConnection() {
    NYX::Chat::EditorWebSocket::Shared()->Disconnect();
    NYX::Chat::WsChatManager& core = NYX::Chat::WsChatManager::Instance();
    core.SetTransport(nullptr);
    core.SetSessionStore(nullptr);
    core.SetHistoryStore(nullptr);
}

/// The SDK keeps its state for the life of the process, since a run of the app is one. Tests run one after another in
/// one process, so each first puts back what an earlier one left behind: the log switches, its timers and the work it
/// queued for the main thread (whose callbacks would reach into a test that has ended), the notification handlers it
/// added (for the same reason), its pump and routines, its start and login, the services it found, what it cached or
/// did once, the hooks it filled, the chat's connection, and the log and database files it opened in its own folder.
/// `asTheRunEnds` runs once the main thread's queue is dropped and before the run's state goes.
void ForgetEarlierTests(const std::function<void()>& asTheRunEnds = {}) {
    NYX::LogUtil::SetInternalLogEnable(false);
    NYX::LogUtil::SetCollectLogEnable(false);
    NYX::UploadLogUtil::Instance().IsEnableLog = NYX::UploadLogUtil::Instance().IsEnableBatchLog = false;
    NYX::V3SDKManager& hub = NYX::V3SDKManager::Instance();
    NYX::TimerManager::Instance().Restart();
    ForgetChatConnection();
    NYX::NyxThreadMgr::DropMainThreadQueue();
    hub.RemoveAllNotification();
    hub.UnregisterUpdate();
    hub.isInit = false;
    hub.appInfo = nullptr;
    hub.ClientID.clear();
    hub.ISDKManager = nullptr;
    hub.ForgetSession();
    NYX::GlobalUtil::SetCharacterJwtToken({});
    NYX::GlobalUtil::sUdidStatus = "Undo";
    NYX::SessionSnapshot::Publish();
    NYX::Names::SharedInstance().Forget();
    if (asTheRunEnds) {
        asTheRunEnds();
    }
    NYX::ForgetRun();
    ForgetPaymentFields();
    ConnectHooksAgain();
    NYX::LogCache::Reopen();
    NYX::RealmManager::Reopen();
}

} // namespace

SdkTest::SdkTest() {
    Simulated::Install();
    // The device lives for the whole run: what an earlier test scripted, took away or recorded is not this test's.
    WaitForOtherThreads();
    Simulated::RestoreInstalled();
    NYX::RegisterTypes();
    WriteSettings<NYX::SDKSettings>(Base::Format(R"({{"LogSecretKey": "{0}"}})", LogSecretKey));
    ForgetEarlierTests();
    ClearLog();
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

void SdkTest::AdvanceToATimerTick() {
    constexpr const char* Marker = "TimerId_Test_tick";
    constexpr double Millisecond = 0.001;
    NYX::TimerManager& timers = NYX::TimerManager::Instance();
    // The timers' thread marks it, and may still hold the callback as the test goes on.
    const auto ticked = std::make_shared<std::atomic<bool>>(false);
    timers.RegisterTimer(Marker, 1, [ticked] { *ticked = true; }, 1, false);
    // AdvanceClock returns once the ticks it made due have run.
    for (int step = 0; !*ticked && step < 2000; ++step) {
        AdvanceClock(Millisecond);
    }
    timers.UnregisterTimer(Marker);
    EXPECT_TRUE(*ticked) << "the SDK's timers did not tick in two seconds; are they in the background?";
}

void SdkTest::QuitAndEndTheProcess(const std::function<void()>& asTheRunEnds) {
    // What is under way on other threads, a request that waits for its answer among them, goes on: the end of a
    // process waits for none of it. Its answers reach no one, as they would reach no process on a phone, and none is
    // handed over as the process's state is made anew.
    Engine::Application::Shutdown();
    Simulated::DeviceThreads::EndProcess();
    ForgetEarlierTests(asTheRunEnds);
    Engine::Application::StartAfresh();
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
