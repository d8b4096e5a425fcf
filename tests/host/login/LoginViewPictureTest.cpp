// The built-in login view, from the sample's own layout, drawn and clicked as a player would.
#include "base/io/File.h"
#include "host/simulated/Install.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/engine/assets/Instantiate.h"
#include "platform/render/Camera.h"
#include "platform/ui/input/EventSystem.h"
#include "sdk/RegisterTypes.h"
#include "sdk/device/features/LoginGroupView.h"
#include "support/draw/DrawTest.h"
#include "support/main/Folders.h"
#include "support/ui/UITest.h"

namespace {

using namespace Engine;
using NYX::OAuth::UI::LoginGroupView;
using Testing::IsColor;

class LoginViewPicture : public Testing::DrawTest, public Testing::Gestures {
protected:
    LoginViewPicture() : DrawTest(1280, 720) {
        Simulated::Install();
        NYX::RegisterTypes();
        for (const char* name : {"NYXLoginView.prefab", "LoginPlatformItem.prefab"}) {
            const std::string target = BuiltinResources::Folder() + "/Prefabs/" + name;
            Base::Directory::CreateParent(target);
            Base::File::Copy((Testing::SourceDir() / "sample/data/Resources/Prefabs" / name).string(), target);
        }
        Spawn<Camera>()->BackgroundColor = {0.3f, 0.45f, 0.35f, 1};
        SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    }

    [[nodiscard]] static Ref<SceneObject> Item(const Ref<LoginGroupView>& view, size_t index) {
        const auto content = view->GetTransform()->Find("loginContentView/content/loginContentView/Viewport/Content");
        return content->GetChild(static_cast<int>(index))->GetSceneObject();
    }
};

TEST_F(LoginViewPicture, ABindViewListsThePlatformsMarksTheBoundOneAndAnswersClicks) {
    const auto layout = BuiltinResources::Load<SceneObject>("Prefabs/NYXLoginView");
    ASSERT_TRUE(layout);
    const auto view = Instantiate(layout)->AddComponent<LoginGroupView>();
    std::vector<std::string> heard;
    view->LoginTypeList = {"google", "facebook", "anonymous"};
    view->IsBind = true;
    view->SelectedLoginCallback = [&](const std::string& type, bool bind) {
        heard.push_back(type + (bind ? " bind" : ""));
    };
    view->CloseAction = [&] { heard.emplace_back("closed"); };
    Step(2);
    view->SetBindedAccounts({"facebook"});
    Step(2);
    SavePicture("login-view-bind");

    // Counted from the bottom left.
    EXPECT_THAT(PixelAt(640, 150), IsColor(31, 36, 51)) << "the panel, in front of the shaded game";
    EXPECT_THAT(PixelAt(20, 20), IsColor(27, 40, 38)) << "the shade over the game";
    EXPECT_THAT(PixelAt(440, 492), IsColor(66, 107, 199)) << "the first platform's button";
    EXPECT_THAT(PixelAt(850, 397), IsColor(51, 158, 92)) << "the mark of the bound platform";
    EXPECT_TRUE(Item(view, 1)->GetTransform()->Find("Bind")->GetSceneObject()->ActiveSelf());
    EXPECT_FALSE(Item(view, 0)->GetTransform()->Find("Bind")->GetSceneObject()->ActiveSelf());

    Click(Testing::ScreenPoint(Item(view, 2)->GetComponent<RectTransform>()));
    Click(Testing::ScreenPoint(
        view->GetTransform()->Find("loginContentView/top/closeBtn")->GetComponent<RectTransform>()));
    Step();
    EXPECT_THAT(heard, testing::ElementsAre("anonymous bind", "closed"));
    EXPECT_FALSE(view);
}

} // namespace
