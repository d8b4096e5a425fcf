// For code that feeds the chat its frames by hand: a transport that carries nothing, and a pushed room message built
// as the server sends it, its record a string inside the frame and the body a string inside the record.
// Header-only, so that a benchmark or a fuzz target can take it without linking the test fixtures.
#pragma once

#include "base/Value.h"
#include "base/codec/Json.h"
#include "sdk/chat/IChatTransport.h"

#include <memory>
#include <string>

namespace NYX::Chat::Frames {

/// Sends nothing and is always online: every frame the chat sees comes from its caller.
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

/// The record of a message from player 1002 to the world room, with `body` as its body's text.
inline std::string RoomRecord(const std::string& body) {
    return Base::Json::Write(Base::ValueMap{{"chat_type", "groupchat"},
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
}

/// The frame that pushes `record`; `extra` ("," and members) goes in before its closing brace.
inline std::string PushedFrame(const std::string& record, const std::string& extra = {}) {
    std::string frame = Base::Json::Write(Base::ValueMap{{"game_id", "q9"},
                                                         {"type", "chat"},
                                                         {"msg_id", "3f1c2a8e-5b7d-4e21-9a0c-7d6e5f4b3a21"},
                                                         {"content", nullptr},
                                                         {"result", record},
                                                         {"success", true},
                                                         {"err_code", 0},
                                                         {"err_msg", nullptr}});
    return frame.insert(frame.size() - 1, extra);
}

} // namespace NYX::Chat::Frames
