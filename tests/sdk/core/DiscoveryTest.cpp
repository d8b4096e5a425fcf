/*
 * Checks how Names turns a stored name service answer into service addresses, and how NyxSwitch
 * and the log settings take the server's switch tables. The fixture stores an answer in the
 * preferences, and initialising with a blank address makes Names read it without any network.
 * Names is a shared instance, so a test sets the index and initialises again before it reads
 * addresses.
 */
#include "platform/engine/Preferences.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/names/Names.h"
#include "sdk/core/names/NyxSwitch.h"
#include "support/assets/Assets.h"
#include "support/sdk/SdkTest.h"

namespace NYX {
namespace {

using namespace testing;
using Service = Names::ServerName;

/// The name service's description of one service: its three server sets, as (host, https port, path, schema).
std::string Sets(const std::array<std::array<const char*, 4>, 3>& sets) {
    std::string members;
    for (size_t i = 0; i < sets.size(); ++i) {
        // The first set's keys bear no number and the later ones count from 2: host, host2, host3.
        const std::string suffix = i == 0 ? "" : std::to_string(i + 1);
        const auto& [host, httpsPort, path, schema] = sets[i];
        members += Base::Format(R"({0}"host{1}":"{2}","https_port{1}":"{3}","port{1}":"81","path{1}":"{4}",)"
                                R"("schema{1}":"{5}")",
                                i == 0 ? "" : ",", suffix, host, httpsPort, path, schema);
    }
    return "{" + members + "}";
}

// Holds an answer with gaps in different places: auth2 lacks its third set, gateway2 its first,
// and cproxy has no complete set, only a port without a host and a host without a schema.
class Discovery : public Testing::SdkTest {
protected:
    Discovery() {
        LogUtil::SetInternalLogEnable(true);
        Testing::WriteSettings<SDKSettings>(R"({"FallbackChatHost": "chat.test"})");
        const std::string answer =
            R"({"servers":{"auth2":)" +
            Sets({{{"a1.test", "443", "/auth", "https"}, {"a2.test", "8443", "/auth", "https"}, {"", "", "", ""}}}) +
            R"(,"gateway2":)" +
            Sets({{{"", "", "", ""}, {"g2.test", "", "/gw", "http"}, {"g3.test", "", "", "http"}}}) + R"(,"cproxy":)" +
            Sets({{{"", "1", "", ""}, {"c.test", "", "", ""}, {"", "", "", ""}}}) + "}}";
        // The key contains the "q9" and gold that Discover passes to Init; if they differ, the
        // stored answer is not found.
        Engine::Preferences::SetString("namesServerResult_q9_gold", answer);
    }

    /// Reads the stored answer; the blank name address sends nothing.
    void Discover(int32_t nameIndex) {
        m_Names.NameIndex = nameIndex;
        std::vector<bool> heard;
        m_Names.Init("q9", "1", Env::gold, [&](bool success, const std::string&) { heard.push_back(success); }, " ");
        // The callback has to come exactly once and before Init returns, as nothing is stepped in
        // between.
        ASSERT_THAT(heard, ElementsAre(true));
    }

    Names& m_Names = Names::SharedInstance();
};

TEST_F(Discovery, EachServiceUsesTheSetOfTheFirstNameAddressOrElseItsFirstValidOne) {
    // The index counts from zero. Index 1 takes the second sets, a2.test with its port 8443 and
    // g2.test. Index 2 finds auth2's third set empty and falls back to a1.test, whose 443 is left
    // out of the address. The default index finds gateway2's first set empty and moves on to
    // g2.test.
    const std::pair<int32_t, std::array<const char*, 2>> cases[] = {
        {1, {"https://a2.test:8443/auth", "http://g2.test/gw"}},
        {2, {"https://a1.test/auth", "http://g3.test"}},
        {Names::DefaultNameIndex, {"https://a1.test/auth", "http://g2.test/gw"}},
    };
    for (const auto& [nameIndex, urls] : cases) {
        Discover(nameIndex);
        EXPECT_EQ(m_Names.GetServerUrl(Service::Auth), urls[0]) << nameIndex;
        EXPECT_EQ(m_Names.GetServerUrl(Service::GateWay), urls[1]) << nameIndex;
        EXPECT_EQ(m_Names.GetServerUrl(Service::Cproxy), "") << nameIndex;
        EXPECT_THAT(*m_Names.GetUsingServers(),
                    ElementsAre(Pair("auth2", ElementsAre(urls[0])), Pair("gateway2", ElementsAre(urls[1]))));
        // The settings name a fallback chat host, but it is not used once an answer has been read,
        // even one that lists no chat service.
        EXPECT_THAT(m_Names.GetChatServer(), IsEmpty());
    }
    EXPECT_TRUE(Logged("all address is not using"));
    EXPECT_TRUE(Logged("set a1.test address as current using."));
    EXPECT_TRUE(Logged("Fail init nyx names while names address is null or empty."));
}

TEST_F(Discovery, KnowsNoServiceBeforeAnAnswer) {
    // Removes the answer that the constructor stored, so neither a stored answer nor an address is
    // left.
    Engine::Preferences::DeleteAll();
    std::vector<std::string> heard;
    m_Names.Init("q9", "1", Env::gold, [&](bool, const std::string& message) { heard.push_back(message); }, "");
    EXPECT_THAT(heard, ElementsAre(HasSubstr("Name address is null or empty")));
    EXPECT_EQ(m_Names.GetServerUrl(Service::Auth), "");
    EXPECT_TRUE(Logged("Fail get server url, url is null or empty.serverName=Auth path="));
    EXPECT_FALSE(m_Names.GetUsingServers());
    EXPECT_EQ(m_Names.ConvertServiceName(Service::Name), "Name");
    EXPECT_EQ(m_Names.ConvertServiceName(Service::PayH5), "pay2h5");
    // Without an answer the chat server is built from FallbackChatHost in the settings.
    EXPECT_THAT(m_Names.GetChatServer(), ElementsAre(Pair("host", "chat.test"), Pair("https_port", "7666"),
                                                     Pair("path", ""), Pair("schema", "tcp")));
}

TEST_F(Discovery, TheFirstSwitchTableHoldsAndABadLogSwitchStopsTheLogSettings) {
    EXPECT_FALSE(NyxSwitch::GetSwitch(NyxSwitch::Key_HotUpdate, false));
    // A null table must not count as the first one, or the real table that follows would be
    // ignored.
    NyxSwitch::UpdateSwitchFromServer(nullptr);
    const Base::ValueMap table{{"enable_hotupdate", "TRUE"},
                               {"one", 1},
                               {"none", nullptr},
                               {"yes", true},
                               {"enable_log", "True"},
                               {"enable_collectlog", "true"},
                               {"enable_batchlog", true}};
    NyxSwitch::UpdateSwitchFromServer(&table);
    const Base::ValueMap later{{"enable_hotupdate", "false"}, {"one", "true"}};
    // This table is ignored as a whole: below, enable_hotupdate stays true and "one" stays false.
    NyxSwitch::UpdateSwitchFromServer(&later);
    // The order of the queries matters. "none" is present with a null value: its first query
    // returns the default true, and that result is kept, so the next query gives true despite a
    // default of false. "missing" is not in the table and follows the default each time. The
    // number 1 reads as false even with a default of true.
    const std::tuple<const char*, bool, bool> queries[] = {
        {"enable_hotupdate", false, true},
        {"one", true, false},
        {"none", true, true},
        {"none", false, true},
        {"yes", false, true},
        {"missing", true, true},
        {"missing", false, false},
        {"enable_hotupdate", false, true},
    };
    for (const auto& [key, defaultValue, expected] : queries) {
        EXPECT_EQ(NyxSwitch::GetSwitch(key, defaultValue), expected) << key;
    }
    // enable_batchlog holds a boolean instead of text, which stops the log settings partway:
    // enable_log has already taken effect, while log collection stays off although its own value
    // is "true".
    EXPECT_TRUE(UploadLogUtil::Instance().IsEnableLog);
    EXPECT_FALSE(LogUtil::GetCollectLogEnable());
    EXPECT_FALSE(UploadLogUtil::Instance().IsEnableBatchLog);
    EXPECT_TRUE(Logged("update switch from server, failed."));
}

} // namespace
} // namespace NYX
