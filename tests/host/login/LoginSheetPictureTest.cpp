// The global channel's platform sheet, as the simulated device draws it for the global login, drawn and clicked.
#include "base/async/Threads.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/Install.h"
#include "host/simulated/studio/GlobalChannel.h"
#include "host/simulated/studio/LoginPlatformSheet.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/input/EventSystem.h"
#include "sdk/RegisterTypes.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/login/AndroidGlobalLogin.h"
#include "support/draw/DrawTest.h"
#include "support/ui/UITest.h"

namespace {

using namespace Engine;
using NYX::AndroidGlobalLogin;
using Testing::IsColor;

class LoginSheetPicture : public Testing::DrawTest, public Testing::Gestures {
protected:
    LoginSheetPicture() : DrawTest(1280, 720) {
        Simulated::Install();
        NYX::RegisterTypes();
        AndroidGlobalLogin::BootstrapInit();
        Simulated::DrawLoginPlatformSheets(true);
        Simulated::SetGlobalCustomParam(AndroidGlobalLogin::SUPPORT_PLATFORM, "Facebook,GooglePlusV3,Email,Anonymous");
        Spawn<Camera>()->BackgroundColor = {0.3f, 0.45f, 0.35f, 1};
        SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    }

    /// Lets the device, the pool and the SDK's main-thread queue catch up.
    void Settle() {
        for (int i = 0; i < 5; ++i) {
            (void)Base::ThreadPool::WaitUntilIdle(std::chrono::seconds(10));
            Simulated::DeviceThreads::WaitUntilIdle();
            Step();
            NYX::NyxThreadMgr::DrainMainThreadQueue();
        }
    }

    [[nodiscard]] static Ref<SceneObject> Sheet() { return SceneObject::Find("GlobalLoginSheet"); }
};

TEST_F(LoginSheetPicture, ABindSheetMarksTheBoundPlatformAndClosingItCancels) {
    const auto global =
        std::static_pointer_cast<AndroidGlobalLogin>(NYX::Login::Proxy::P(NYX::Login::Platform::AndroidGlobal));
    auto option = std::make_shared<AndroidGlobalLogin::SelectOption>();
    option->SetBind(true);
    option->SetBindPlatforms({"Facebook"});
    std::vector<std::string> heard;
    global->SelectPlatformAndLogin(option, [&](NYX::Login::ResultCode, const std::string& message, const Base::Value&) {
        heard.push_back(message);
    });
    Settle();
    ASSERT_TRUE(Sheet());
    SavePicture("login-platform-sheet");

    // Counted from the bottom left.
    EXPECT_THAT(PixelAt(20, 700), IsColor(30, 46, 36)) << "the shade over the game";
    EXPECT_THAT(PixelAt(400, 300), IsColor(51, 115, 217)) << "a platform's button";
    EXPECT_THAT(PixelAt(840, 365), IsColor(51, 158, 92)) << "the mark of the bound platform";

    const auto close = Sheet()->GetTransform()->Find("Sheet/Close");
    ASSERT_TRUE(close);
    Click(Testing::ScreenPoint(close->GetComponent<RectTransform>()));
    Settle();
    EXPECT_THAT(heard, testing::ElementsAre("user canceled"));
    EXPECT_FALSE(Sheet());
}

} // namespace
