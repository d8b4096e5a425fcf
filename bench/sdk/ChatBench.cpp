#include "base/codec/Json.h"
#include "sdk/chat/WsChatManager.h"
#include "support/Bench.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace NYX::Chat {
namespace {

/// Answers nothing: the frames come from the benchmark.
class SilentTransport final : public IChatTransport {
public:
    void Init(std::shared_ptr<IChatCoreListener>) override {}
    void Login(const std::string&, const std::string&, const std::string&, const std::string&, int32_t,
               int32_t) override {}
    void Connect(ReconnectType, bool, bool) override {}
    void SendMessage(const std::string&) override {}
    bool IsOnline() override { return true; }
    void Disconnect() override {}
    bool ReportsLoginAtOpen() const override { return true; }
};

/// A pushed room message: the frame, its record inside a string, and the record's body inside another.
const std::string& RoomMessage() {
    static const std::string frame = [] {
        const std::string body = Base::Json::Write(Base::ValueMap{
            {"payloadTypeInString", "text"},
            {"payloadTypeInEnum", 0},
            {"meta", R"({"playerID":"1002","avatar":"a/17.png","level":41})"},
            {"textPayloadValue",
             Base::ValueMap{{"payloadTypeInString", "text"},
                            {"payloadTypeInEnum", 0},
                            {"content", "Rally at the north gate before the next attack wave, bring siege units."},
                            {"sourceLanguage", "en"},
                            {"contentTranslated", Base::ValueMap{{"de", "Sammeln am Nordtor."}, {"fr", "Au nord."}}}}},
            {"source", "player"}});
        const std::string record = Base::Json::Write(Base::ValueMap{{"chat_type", "groupchat"},
                                                                    {"bundle_id", "com.kvn.sample"},
                                                                    {"dbid", 123456789012},
                                                                    {"message_publish_time", 1767225600123},
                                                                    {"tid", 0},
                                                                    {"sender_jid", "gateway2|q9:1.2.3|1002@chat.kvn"},
                                                                    {"receiver_jid", "reserved|world"},
                                                                    {"message_sub_type", "say"},
                                                                    {"body", body},
                                                                    {"refer_message", ""},
                                                                    {"refer_character_id", ""},
                                                                    {"userdata", ""},
                                                                    {"subject", ""}});
        return Base::Json::Write(Base::ValueMap{{"game_id", "q9"},
                                                {"type", "chat"},
                                                {"msg_id", "3f1c2a8e-5b7d-4e21-9a0c-7d6e5f4b3a21"},
                                                {"content", nullptr},
                                                {"result", record},
                                                {"success", true},
                                                {"err_code", 0},
                                                {"err_msg", nullptr}});
    }();
    return frame;
}

// The whole dispatch of a pushed message: type, envelope, record and body read, the message made and handed on.
void ChatFrameDispatch(benchmark::State& state) {
    WsChatManager& core = WsChatManager::Instance();
    core.SetTransport(std::make_shared<SilentTransport>());
    const std::string& frame = RoomMessage();
    for (auto _ : state) {
        core.OnReceiveStanza(frame);
    }
}
BENCHMARK(ChatFrameDispatch)->Unit(benchmark::kMicrosecond);

// The three levels parsed with nlohmann-json alone.
void ChatFrameDispatch_Baseline(benchmark::State& state) {
    const std::string& frame = RoomMessage();
    for (auto _ : state) {
        const nlohmann::json outer = nlohmann::json::parse(frame);
        const nlohmann::json record = nlohmann::json::parse(outer["result"].get<std::string>());
        benchmark::DoNotOptimize(nlohmann::json::parse(record["body"].get<std::string>()));
    }
}
BENCHMARK(ChatFrameDispatch_Baseline)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace NYX::Chat
