#include "support/integrations/HubTest.h"

#include "base/codec/Json.h"
#include "core/update/FrameUpdateRegistry.h"
#include "integrations/RegisterTypes.h"
#include "integrations/analytics/KinesisAnalytics.h"
#include "integrations/analytics/KinesisConfig.h"
#include "integrations/analytics/SLSAnalytics.h"
#include "integrations/analytics/SLSConfig.h"
#include "integrations/hub/NamesSettings.h"
#include "integrations/hub/SDKHandler.h"
#include "integrations/wrappers/AdjustSettings.h"
#include "integrations/wrappers/AdsSettings.h"
#include "support/assets/Assets.h"
#include "support/integrations/AnalyticsSends.h"
#include "support/integrations/Modules.h"

namespace Testing {

using Base::ValueMap;
using Base::Json::Write;

HubTest::HubTest() {
    ForgetEarlierModules();
    KVN::Integrations::RegisterTypes();
    const std::string url = Server().Url();
    m_Provider->Address = url;

    ValueMap names{{"CDNUrls", Base::ValueList{url}}};
    for (const std::string environment : {"DomesticGold", "DomesticBeta", "Gold", "Beta", "Dev"}) {
        names.Set(environment + "NamesAddress", url);
    }
    WriteSettings<KVNConfig::AdjustConfig>();
    WriteSettings<KVNConfig::AdjustSettings>(R"({"defaultConfig": "AdjustConfig.asset"})");
    WriteSettings<::SDK::AdsSettings>();
    WriteSettings<KVN::NamesSettings>(Write(names));
    WriteSettings<KVNConfig::KinesisConfig>(Write(ValueMap{{"ServiceUrl", url}}));
    // Joined by a dot, the two make the loopback address.
    WriteSettings<KVN::SLSConfig>(Write(ValueMap{
        {"enabled", true}, {"projectName", "127"}, {"serviceAddr", "0.0.1:" + std::to_string(Server().Port())}}));
}

void HubTest::TearDown() {
    // An upload under way ends on the main thread, after its answer: here, while its uploader, its server and the
    // whole fixture still stand, and not in the next test, whose uploaders are made afresh.
    EXPECT_TRUE(StepUntil([] { return !KVN::KinesisAnalytics::Sending() && !KVN::SLSAnalytics::Sending(); }));
}

void HubTest::StartHub() {
    KVN::SDKHandler::Init(m_Provider);
    EXPECT_TRUE(StepUntil([] { return Logged("V3SDKManager Init success") || Logged("V3SDKManager init failed"); }));
}

void HubTest::Tick() {
    KVN::FrameUpdateRegistry::Update(1.01f);
}

bool HubTest::TickUntil(const std::function<bool()>& done, int maxTicks) {
    const auto letRequestsEnd = [this] {
        // A record passes through the pool before the device has it.
        EXPECT_TRUE(Base::ThreadPool::WaitUntilIdle(std::chrono::minutes(1)));
        Settle();
        LetTheAnalyticsSendsEnd(Server());
    };
    for (letRequestsEnd(); !done() && maxTicks > 0; --maxTicks) {
        Tick();
        letRequestsEnd();
    }
    return done();
}

std::vector<std::string> HubTest::ApplicationLogs() const {
    std::vector<std::string> lines;
    for (const auto& log : Delivered<KVN::ClientApplicationLog>("pb_client_application_log")) {
        const std::string* parameter = log.JsonAttrs.Find("EventParameter");
        lines.push_back(log.EventName + ": " + (parameter ? *parameter : ""));
    }
    return lines;
}

} // namespace Testing
