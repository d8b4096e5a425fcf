/*
 * Checks the prompt that lets a player choose a platform for binding an account: what it answers
 * without its layout or parameters, after a choice and after closing. The test shows the prompt,
 * finds it among the live objects by its close button, raises that button's event, and lets the
 * work settle before reading what the callback noted. The steps share one test because the layout
 * file is first absent and then copied in.
 */
#include "sdk/account/AccountBindView.h"

#include "base/io/File.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/ui/controls/Button.h"
#include "support/main/Folders.h"
#include "support/sdk/SdkTest.h"

namespace {

using namespace NYX;
using Code = AuthV3CallbackCode;
using testing::ElementsAre;
using testing::IsEmpty;
using BindPrompt = Testing::SdkTest;

/// The prompt shown last: the root that holds the three buttons, an active one first.
Engine::Ref<Engine::SceneObject> Prompt() {
    // Loaded to be told apart: the layout has the same buttons as the prompts made from it and
    // must not be taken for one.
    const auto layout = Engine::BuiltinResources::Load<Engine::SceneObject>("Prefabs/AccountBind");
    Engine::Ref<Engine::SceneObject> last;
    for (const auto& button : Engine::AllObjectsOfType<Engine::Button>()) {
        // A layout that an earlier test loaded may still hold a button of that name at its root.
        const auto parent = button->GetTransform()->Parent();
        if (!parent) {
            continue;
        }
        const auto root = parent->GetSceneObject();
        if (button->GetSceneObject()->Name() == "close" && root != layout) {
            last = root;
            // An active prompt is returned at once. Otherwise the last hidden one found is, so
            // that a closed prompt can still be examined; the result is null when there is none.
            if (last->ActiveSelf()) {
                return last;
            }
        }
    }
    return last;
}

void Click(std::string_view button) {
    // Raises the button's event directly. A prompt with a button of that name must exist, as
    // nothing here is checked for null.
    Prompt()->GetTransform()->Find(button)->GetSceneObject()->GetComponent<Engine::Button>()->Clicked.Raise();
}

TEST_F(BindPrompt, BindsWithTheChosenPlatformAndHidesBeforeItAnswers) {
    StartPump();
    std::vector<std::string> heard;
    const auto note = [&](Code code, const std::string& message, const Base::Value&) {
        heard.push_back(std::to_string(static_cast<int>(code)) + " " + message);
    };
    AccountBindView::Show(std::make_shared<SDKAuthInitparameter>(), note);
    Settle();
    EXPECT_THAT(heard, ElementsAre("1 Not Found AccountBind Prefab"));

    const std::string layout = Engine::BuiltinResources::Folder() + "/Prefabs/AccountBind.prefab";
    Base::Directory::CreateParent(layout);
    // Copied after the first Show, which had to fail for want of this file.
    Base::File::Copy((Testing::SourceDir() / "sample/data/Resources/Prefabs/AccountBind.prefab").string(), layout);
    heard.clear();
    auto param = std::make_shared<SDKAuthInitparameter>();
    // Starts as another platform, so that the value checked below can only come from the click.
    param->Platform = Login::Platform::Line;
    bool hiddenWhenAnswered = false;
    AccountBindView::Show(param, [&](Code code, const std::string& message, const Base::Value& data) {
        // Read inside the callback, since a look after settling could not tell whether the prompt
        // was hidden before or after the answer.
        hiddenWhenAnswered = !Prompt()->ActiveSelf();
        note(code, message, data);
    });
    ASSERT_TRUE(Prompt());
    EXPECT_TRUE(Prompt()->ActiveSelf());
    Click("google");
    Settle();
    EXPECT_EQ(param->Platform, Login::Platform::GooglePlusV3);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(hiddenWhenAnswered);

    // Closing answers nothing.
    heard.clear();
    AccountBindView::Show(param, note);
    Click("close");
    Settle();
    EXPECT_FALSE(Prompt()->ActiveSelf());
    EXPECT_THAT(heard, IsEmpty());

    // Without parameters no prompt opens whose buttons would have nothing to fill.
    AccountBindView::Show(nullptr, note);
    Settle();
    // The prompt found here is the one closed above, still hidden.
    EXPECT_FALSE(Prompt()->ActiveSelf());
    EXPECT_THAT(heard, ElementsAre("2 Missing parameter : bind parameter"));
}

} // namespace
