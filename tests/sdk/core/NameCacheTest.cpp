#include "platform/engine/Preferences.h"
#include "sdk/core/names/Names.h"
#include "support/sdk/OnlineSdkTest.h"

namespace NYX {
namespace {

using namespace testing;
using Service = Names::ServerName;

using NameCache = Testing::OnlineSdkTest;

// The answer kept for the next start belongs to the name service that gave it: a start that is sent to another one, as
// `--server` does, neither reports nor uses the first one's services.
TEST_F(NameCache, AnAnswerKeptFromOneServerIsNotTakenForAnother) {
    Discover();
    ASSERT_THAT(Names::SharedInstance().GetServerUrl(Service::Auth), StartsWith(Server().Url()));

    DevServer::Server other;
    const DevServer::SdkServices otherServices(other, LogSecretKey);
    std::vector<std::string> heard;
    const SDKAppInfo app = AppInfo();
    Names::SharedInstance().Init(
        app.GameId, app.GameVersion, app.Env, [&](bool, const std::string& message) { heard.push_back(message); },
        other.Url());
    EXPECT_THAT(heard, IsEmpty()) << "the kept answer is another server's";
    ASSERT_TRUE(StepUntil([&] { return !heard.empty(); }));
    EXPECT_THAT(heard, ElementsAre(Not(HasSubstr("with cached data"))));
    EXPECT_THAT(Names::SharedInstance().GetServerUrl(Service::Auth), StartsWith(other.Url()));

    // Back on the first server, the kept answer is now the second one's, and so is not taken either; a start on the
    // server that gave it takes it at once.
    for (const auto& [address, kept] : {std::pair{Server().Url(), false}, {Server().Url(), true}}) {
        heard.clear();
        Names::SharedInstance().Init(
            app.GameId, app.GameVersion, app.Env,
            [&](bool, const std::string& message) { heard.push_back(message); }, address);
        EXPECT_EQ(heard.size(), kept ? 1U : 0U);
        ASSERT_TRUE(StepUntil([&] { return !heard.empty(); }));
        EXPECT_EQ(heard.front().find("with cached data") != std::string::npos, kept);
        Settle();
    }
    EXPECT_THAT(Names::SharedInstance().GetServerUrl(Service::Auth), StartsWith(Server().Url()));
}

} // namespace
} // namespace NYX
