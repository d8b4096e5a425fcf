// The sample's world chat window, from its own layout and code, following what the chat client reports.
#include "ChatWindow.h"
#include "WorldChat.h"
#include "base/io/File.h"
#include "config/localization/LocalizationMgr.h"
#include "core/update/FrameUpdateRegistry.h"
#include "host/simulated/Install.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Time.h"
#include "platform/render/Camera.h"
#include "platform/ui/text/Text.h"
#include "sdk/chat/IChatClientHandler.h"
#include "support/draw/DrawTest.h"
#include "support/main/Folders.h"
#include "support/windows/Layouts.h"
#include "ui/windows/WndMgr.h"

namespace {

using namespace Engine;
using NYX::Chat::ChatMessage;

class SampleChat : public Testing::DrawTest {
protected:
    SampleChat() : DrawTest(1280, 720) {
        Simulated::Install();
        Testing::AssetFiles files;
        for (const std::string path : {"Assets/Q9/ResNew/UI/Prefab/Chat.prefab", "Assets/Q9/ResNew/Home/Dawn.png",
                                       "Assets/Q9/Config/Gen/i18n/cn.lang"}) {
            files.emplace(path, Base::AsText(Base::File::ReadBytes(Testing::SourceDir() / "sample/content" / path)));
        }
        Testing::InitWindows(std::move(files));
        // The sample's own texts; the windows' support keeps its English ones.
        KVN::Localization::LocalizationMgr::SetCurrentLanguage("cn");
        // As the application object does, for the windows' updates.
        Listen(FrameLoop::On(Phase::Update), [] { KVN::FrameUpdateRegistry::Update(Time::DeltaTime()); });
        Spawn<Camera>()->BackgroundColor = {0, 0, 0, 1};
        auto data = std::make_shared<Sample::ChatData>();
        data->Chat = m_Chat;
        m_Window = KVN::UI::WndMgr::Show<Sample::ChatWindow>(data);
        EXPECT_TRUE(StepUntil(KVN::UI::WndMgr::IsAnyUIShown, 10));
        Step(2);
    }

    [[nodiscard]] std::string Shown(std::string_view path) const {
        const auto found = m_Window->gameObject()->GetTransform()->Find(path);
        return found ? std::string(found->GetSceneObject()->GetComponent<Text>()->GetText()) : "(none)";
    }
    static ChatMessage Said(const std::string& name, const std::string& text, int64_t at) {
        ChatMessage message;
        message.from = Sample::WorldChat::Room;
        message.timeStamp = at;
        NYX::Chat::Payload payload;
        payload.meta = R"({"name":")" + name + R"("})";
        payload.textPayloadValue = NYX::Chat::PayloadHelper::CreateTextPayloadValue(text, std::nullopt);
        message.payload = payload;
        return message;
    }

    std::shared_ptr<Sample::WorldChat> m_Chat = std::make_shared<Sample::WorldChat>();
    std::shared_ptr<Sample::ChatWindow> m_Window;
};

TEST_F(SampleChat, TheWindowShowsTheRoomNewestAtTheBottomAndFollowsTheConnection) {
    EXPECT_EQ(Shown("Board/State"), "离线");
    const auto handler = m_Chat->Handler();
    handler->OnLogin(true, "");
    // History comes newest first; the window shows it in the order it was said.
    handler->OnHistoryMessage(Sample::WorldChat::Room,
                              {Said("Birch", "see you at the river", 30), Said("Aster", "anyone here?", 10),
                               Said("Birch", "here, by the granary", 20)},
                              true, "");
    handler->OnReceiveMessage(Said("Cedar", "I bring wood", 40));
    Step(2);
    SavePicture("sample-chat");
    EXPECT_EQ(Shown("Board/State"), "已连接");
    EXPECT_EQ(Shown("Board/Lines/6"), "Aster: anyone here?");
    EXPECT_EQ(Shown("Board/Lines/9"), "Cedar: I bring wood");
    EXPECT_EQ(Shown("Board/Lines/5"), "");
    // A message to another room is not this window's.
    ChatMessage elsewhere = Said("Dune", "wrong room", 50);
    elsewhere.from = "reserved|guild";
    handler->OnReceiveMessage(elsewhere);

    handler->OnDisconnect();
    Step(2);
    EXPECT_EQ(Shown("Board/State"), "正在重新连接…");
    EXPECT_EQ(Shown("Board/Lines/9"), "Cedar: I bring wood");
    // While it is not connected, the typed text stays for later.
    EXPECT_FALSE(m_Window->SendTyped());
}

} // namespace
