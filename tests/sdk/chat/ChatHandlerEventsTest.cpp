/*
 * Checks how a chat callback is passed on, first to the game's handler and then to the SDK's event
 * bus. The fixture writes the bus events into the same list in which the recording handler keeps
 * its own lines, so one comparison proves both the content and the order. The tests cover a game
 * handler that is set, one that is absent, and a chat that has been quit.
 */
#include "sdk/chat/InternalChatHandler.h"

#include "ChatFixture.h"
#include "base/text/Format.h"
#include "sdk/chat/HeartBeat.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/manager/V3SDKManager.h"
#include "support/sdk/SdkTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace NYX::Chat {
namespace {

using namespace testing;

/// Each SDK event as "name arg arg", beside the game handler's lines, in the order both happened. The handler's
/// reports depend on the chat's state for the run (a chat that an earlier test quit tells the game nothing), so each
/// test starts as a new process would.
class ChatHandlerEvents : public Testing::SdkTest {
protected:
    ChatHandlerEvents() {
        for (const char* name :
             {InternalChatHandler::ChatHandlerOnLogin, InternalChatHandler::ChatHandlerOnReLogin,
              InternalChatHandler::ChatHandlerOnDisconnect, InternalChatHandler::ChatHandlerOnEnterMucRoom,
              InternalChatHandler::ChatHandlerOnLeaveMucRoom, InternalChatHandler::ChatHandlerOnReEnterMucRoom}) {
            V3SDKManager::Instance().RegisterEvent(
                name,
                [this, name](const Base::ValueList& args) {
                    std::string line = name;
                    for (const Base::Value& arg : args) {
                        // Flags print as "True" or "False" here but in lower case in the handler's
                        // lines: OnLogin(true, "ok") gives "OnLogin true ok" and then
                        // "ChatHandlerOnLogin True ok".
                        line += " " + Base::ToText(arg);
                    }
                    m_Handler->Events.push_back(std::move(line));
                },
                this);
        }
    }
    ~ChatHandlerEvents() override {
        // The global would otherwise keep this test's handler and pass later callbacks to it.
        GlobalValues::SetExternalChatHandler(nullptr);
        for (const std::string& name : V3SDKManager::Instance().GetEventNames()) {
            // The registered lambdas hold this fixture's pointer while the manager lives on, so
            // they must go before the fixture does. The same pointer serves as the owner under
            // which they were registered.
            V3SDKManager::Instance().UnregisterEvent(name, this);
        }
    }

    std::shared_ptr<Testing::RecordingChatHandler> m_Handler = std::make_shared<Testing::RecordingChatHandler>();
};

TEST_F(ChatHandlerEvents, LoginAndRoomCallbacksReachTheGameAndThenTheEventBus) {
    GlobalValues::SetExternalChatHandler(m_Handler);
    IChatClientHandler& handler = GlobalValues::chatClientHandler();
    handler.OnLogin(true, "ok");
    EXPECT_TRUE(InternalChatHandler::isLogin);
    handler.OnDisconnect();
    EXPECT_FALSE(InternalChatHandler::isLogin);
    handler.OnReLogin(false, "serverurl error");
    handler.OnEnterMucRoom("room-1", true, "");
    handler.OnSessionListUpdate();
    // The game's lines for the relogin and the room are matched by their start only, which leaves
    // their message open, while the bus lines are matched in full.
    EXPECT_THAT(m_Handler->Events,
                ElementsAre("OnLogin true ok", "ChatHandlerOnLogin True ok", "OnDisconnect", "ChatHandlerOnDisconnect",
                            StartsWith("OnReLogin false"), "ChatHandlerOnReLogin False serverurl error",
                            StartsWith("OnEnterMucRoom room-1 true"), "ChatHandlerOnEnterMucRoom room-1 True ",
                            "OnSessionListUpdate"))
        << "The session list raises no event.";
}

TEST_F(ChatHandlerEvents, WithoutAGameHandlerTheEventsStillFire) {
    IChatClientHandler& handler = GlobalValues::chatClientHandler();
    handler.OnLeaveMucRoom("room-2", false, "gone");
    handler.OnReEnterMucRoom("room-3", true, "");
    handler.OnLogin(false, "serverurl error");
    EXPECT_FALSE(InternalChatHandler::isLogin);
    // The recorder was not set as the game's handler, so a line without the "ChatHandler" prefix
    // would make this fail.
    EXPECT_THAT(m_Handler->Events,
                ElementsAre("ChatHandlerOnLeaveMucRoom room-2 False gone", "ChatHandlerOnReEnterMucRoom room-3 True ",
                            "ChatHandlerOnLogin False serverurl error"));
}

TEST_F(ChatHandlerEvents, AQuitChatTellsTheGameNothingMoreUntilTheRunStartsAfresh) {
    GlobalValues::SetExternalChatHandler(m_Handler);
    IChatClientHandler& handler = GlobalValues::chatClientHandler();
    // Quitting silences the game but not the bus, so "late" appears below only as an event.
    ConnectionMgr::Instance().Quit();
    handler.OnLogin(true, "late");
    // Clears the quit state, after which "ok" reaches both the game and the bus again.
    ForgetRun();
    EXPECT_FALSE(ConnectionMgr::Instance().IsQuit());
    handler.OnLogin(true, "ok");
    EXPECT_THAT(m_Handler->Events,
                ElementsAre("ChatHandlerOnLogin True late", "OnLogin true ok", "ChatHandlerOnLogin True ok"));
}

} // namespace
} // namespace NYX::Chat
