// The bind prompt, from the sample's own layout, drawn and clicked as a player would.
#include "base/async/Threads.h"
#include "base/io/File.h"
#include "host/simulated/Install.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/render/Camera.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/input/EventSystem.h"
#include "sdk/RegisterTypes.h"
#include "sdk/account/AccountBindView.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "support/draw/DrawTest.h"
#include "support/main/Folders.h"
#include "support/ui/UITest.h"

namespace {

using namespace Engine;
using NYX::AuthV3CallbackCode;
using Testing::IsColor;

class AccountBindPicture : public Testing::DrawTest, public Testing::Gestures {
protected:
    AccountBindPicture() : DrawTest(1280, 720) {
        Simulated::Install();
        NYX::RegisterTypes();
        const std::string target = BuiltinResources::Folder() + "/Prefabs/AccountBind.prefab";
        Base::Directory::CreateParent(target);
        Base::File::Copy((Testing::SourceDir() / "sample/data/Resources/Prefabs/AccountBind.prefab").string(), target);
        Spawn<Camera>()->BackgroundColor = {0.3f, 0.45f, 0.35f, 1};
        SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    }

    /// Lets the pool and the SDK's main-thread queue catch up.
    void Settle() {
        for (int i = 0; i < 5; ++i) {
            (void)Base::ThreadPool::WaitUntilIdle(std::chrono::seconds(10));
            Step();
            NYX::NyxThreadMgr::DrainMainThreadQueue();
        }
    }

    /// The shown prompt: the active copy of the layout.
    [[nodiscard]] static Ref<SceneObject> Prompt() {
        for (const auto& each : AllObjectsOfType<Canvas>()) {
            const auto object = each->GetSceneObject();
            if (object->Name().starts_with("AccountBind") && object->ActiveInHierarchy()) {
                return object;
            }
        }
        return {};
    }

    void Tap(std::string_view button) {
        const auto found = Prompt()->GetTransform()->Find(button);
        ASSERT_TRUE(found) << button;
        Click(Testing::ScreenPoint(found->GetComponent<RectTransform>()));
    }
};

TEST_F(AccountBindPicture, OffersGoogleAndFacebookAndAnswersOnlyAChoice) {
    auto param = std::make_shared<NYX::SDKAuthInitparameter>();
    param->Platform = NYX::Login::Platform::Line;
    std::vector<std::string> heard;
    bool hiddenWhenAnswered = false;
    const auto show = [&] {
        NYX::AccountBindView::Show(param, [&](AuthV3CallbackCode, const std::string& message, const Base::Value&) {
            hiddenWhenAnswered = !Prompt();
            heard.push_back(message);
        });
        Settle();
    };
    show();
    ASSERT_TRUE(Prompt());
    SavePicture("account-bind");

    // Counted from the bottom left.
    EXPECT_THAT(PixelAt(20, 20), IsColor(27, 40, 38)) << "the shade over the game";
    EXPECT_THAT(PixelAt(400, 460), IsColor(31, 36, 51)) << "the panel";
    EXPECT_THAT(PixelAt(460, 370), IsColor(237, 240, 245)) << "the Google button";
    EXPECT_THAT(PixelAt(460, 250), IsColor(66, 107, 199)) << "the Facebook button";
    EXPECT_THAT(PixelAt(875, 505), IsColor(140, 61, 61)) << "the close button";

    Tap("close");
    Settle();
    EXPECT_FALSE(Prompt());
    EXPECT_THAT(heard, testing::IsEmpty()) << "closing answers nobody";

    // A choice binds with its own platform; the binding's answer comes once the prompt is gone.
    show();
    Tap("facebook");
    Settle();
    EXPECT_EQ(param->Platform, NYX::Login::Platform::Facebook);
    EXPECT_THAT(heard, testing::SizeIs(1));
    EXPECT_TRUE(hiddenWhenAnswered);
    EXPECT_FALSE(Prompt());

    show();
    Tap("google");
    Settle();
    EXPECT_EQ(param->Platform, NYX::Login::Platform::GooglePlusV3);
    EXPECT_THAT(heard, testing::SizeIs(2));
}

} // namespace
