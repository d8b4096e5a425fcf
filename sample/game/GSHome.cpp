/*
 * Takes the player from the loading screen to the home window: the account logs in, the game
 * server is connected and answers one greeting, the chat and mail start, and the window is shown
 * with all of it gathered in one HomeData. Both network steps loop, showing the network error and
 * waiting for the player's retry, so Enter goes on only with a character name and a server reply
 * in hand. Exit undoes this, windows first.
 */
#include "GSHome.h"

#include "Account.h"
#include "Greeting.h"
#include "HomeWindow.h"
#include "MailBox.h"
#include "Shop.h"
#include "WorldChat.h"
#include "base/text/Parse.h"
#include "boot/screens/CommonMsgUIProxy.h"
#include "boot/screens/LoginUIProxy.h"
#include "core/log/D.h"
#include "integrations/hub/Entrance.h"
#include "net/game/GameServer.h"
#include "net/game/MsgProcessing.h"
#include "platform/engine/Waits.h"
#include "ui/windows/WndMgr.h"

namespace Sample {

using KVN::GameServer;
using UI::LoginProgress;
using UI::LoginUIProxy;

namespace {

constexpr double ReplyTimeout = 10;

/// The entrance names the game server as "host:port".
Base::Task<> Connect() {
    const std::string address = KVN::Entrance::GatewayAddress().value_or("");
    // The last colon splits the address: "game:7000" gives the host "game" and the port 7000.
    const size_t colon = address.rfind(':');
    const Base::CompletionSource<KVN::SocketError> result;
    GameServer::Connect(address.substr(0, colon), Base::Parse<int>(address.substr(colon + 1)),
                        [result](KVN::SocketError error) { result.TrySetResult(error); });
    if (co_await result.GetTask() != KVN::SocketError::Success) {
        throw Base::Exception("There is no game server at " + address);
    }
}

Base::Task<std::string> Greet() {
    co_await Connect();
    LoginUIProxy::SetLoginProcess(LoginProgress::GatewayConnected);

    const auto greeting = std::make_shared<Greeting>();
    greeting->Text = "Hello from downloaded code";
    // Made once the connection stands, so the timeout bounds only the wait for the reply.
    const Base::CancellationSource timeout;
    Engine::CancelAfter(timeout, ReplyTimeout);
    const auto reply = co_await Base::WithCancellation(
        KVN::MsgProcessing::Wait<Greeting>(KVN::MessageMgr::Send(greeting)), timeout.Token());
    LoginUIProxy::SetLoginProcess(LoginProgress::GameServerLoginSucceed);
    co_return reply->Text;
}

Base::Task<std::string> GreetUntilAnswered() {
    while (true) {
        try {
            co_return co_await Greet();
        } catch (const Base::Exception& error) {
            KVN::D::Error("The game server did not answer: {0}", error.what());
        }
        // A try can fail after connecting, so the connection is dropped before Greet makes a new
        // one. The wait for the retry stands below the handler because C++ does not allow co_await
        // inside a catch block.
        GameServer::Disconnect();
        const Base::CompletionSource<> retry;
        UI::CommonMsgUIProxy::ShowNetworkError([retry] { retry.TrySetResult(); });
        co_await retry.GetTask();
    }
}

/// The account and its character, asked again until they answer.
Base::Task<std::string> LogInUntilDone() {
    while (true) {
        try {
            co_return co_await LogInWithCharacter();
        } catch (const Base::Exception& error) {
            KVN::D::Error("The account did not log in: {0}", error.what());
        }
        const Base::CompletionSource<> retry;
        UI::CommonMsgUIProxy::ShowNetworkError([retry] { retry.TrySetResult(); });
        co_await retry.GetTask();
    }
}

} // namespace

Base::Task<> GSHome::Prepare() {
    SetPrepared(true);
    return GSBase::Prepare();
}

Base::Task<> GSHome::Enter() {
    const auto data = std::make_shared<HomeData>();
    data->CharacterName = co_await LogInUntilDone();
    data->ServerReply = co_await GreetUntilAnswered();
    // The chat needs the character's token, which the login has just given.
    m_Chat = std::make_shared<WorldChat>();
    m_Chat->Start();
    data->Chat = m_Chat;
    // The mail engine hears the chat's notices of new mail, so it opens with the chat; the shop opens with its window.
    m_Mail = std::make_shared<MailBox>();
    m_Mail->Start();
    data->Mail = m_Mail;
    m_Shop = std::make_shared<Shop>();
    data->Shop = m_Shop;
    // The data must be complete by now, since the window reads it while it loads.
    KVN::UI::WndMgr::Show<HomeWindow>(data);
    LoginUIProxy::HideProgress(true);
    co_await GSBase::Enter();
}

void GSHome::Exit() {
    // Windows close before their services go: their data shares ownership of the chat, shop and
    // mail box, and the resets below drop only this state's share.
    KVN::UI::WndMgr::HideAll();
    m_Chat.reset();
    m_Shop.reset();
    m_Mail.reset();
    GameServer::Disconnect();
    GSBase::Exit();
}

} // namespace Sample
