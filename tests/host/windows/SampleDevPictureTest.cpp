// The sample's developer window, from its own layout and code, following the evaluation service.
#include "DevWindow.h"
#include "base/io/File.h"
#include "boot/application/AppInfos.h"
#include "core/update/FrameUpdateRegistry.h"
#include "devtools/RegisterTypes.h"
#include "devtools/menu/DevelopTools.h"
#include "devtools/remote/EvaluationService.h"
#include "host/simulated/Install.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Time.h"
#include "platform/render/Camera.h"
#include "platform/ui/text/Text.h"
#include "support/draw/DrawTest.h"
#include "support/main/Folders.h"
#include "support/ui/UITest.h"
#include "support/windows/Layouts.h"
#include "ui/windows/WndMgr.h"

namespace {

using namespace Engine;
using Vexar::EvaluationService;

// Runs the developer window against the real evaluation service, with requests queued directly
// instead of sent by a client. Open must come before Shown or Child, as both look paths up below
// m_Window.
class SampleDev : public Testing::DrawTest, public Testing::Gestures {
protected:
    SampleDev() : DrawTest(1280, 720) {
        Simulated::Install();
        // The layout names its components by text, so their types have to be known before the
        // window loads it.
        KVN::DevTools::RegisterTypes();
        Testing::AssetFiles files;
        for (const std::string path :
             {"Assets/Q9/ResNew/UI/Prefab/Dev.prefab", "Assets/Q9/ResNew/Home/Dawn.png",
              "Assets/Q9/ResNew/Loading/Art/Panel.png", "Assets/Q9/ResNew/Loading/Art/Panel.png.import",
              "Assets/Q9/ResNew/Loading/Art/Plate.png", "Assets/Q9/ResNew/Loading/Art/Plate.png.import"}) {
            files.emplace(path, Base::AsText(Base::File::ReadBytes(Testing::SourceDir() / "sample/content" / path)));
        }
        Testing::InitWindows(std::move(files));
        // Hands each frame's time to the registry that the windows' updates run from.
        Listen(FrameLoop::On(Phase::Update), [] { KVN::FrameUpdateRegistry::Update(Time::DeltaTime()); });
        Spawn<Camera>()->BackgroundColor = {0, 0, 0, 1};
        // A process-wide flag, which the destructor sets back so that later tests do not inherit
        // it.
        KVN::AppInfos::IsDebug = true;
    }
    ~SampleDev() override {
        // The service is static and outlives the fixture. Stopping it lets the next test begin
        // with none running, as the first check below expects.
        EvaluationService::Stop();
        KVN::AppInfos::IsDebug = false;
    }

    void Open() {
        // Show returns before the window is up, so frames are stepped until it is shown, and two
        // more follow before its texts are read.
        m_Window = KVN::UI::WndMgr::Show<Sample::DevWindow>();
        EXPECT_TRUE(StepUntil(KVN::UI::WndMgr::IsAnyUIShown, 10));
        Step(2);
    }
    /// As a client's expression arrives: queued, and evaluated on a frame.
    static void Evaluate(const std::string& expression) {
        EvaluationService::EnqueueRequest("127.0.0.1:1", expression);
        // One frame for each request, so the answers come in the order of the calls.
        Step();
    }
    [[nodiscard]] std::string Shown(std::string_view path) const {
        const auto found = m_Window->gameObject()->GetTransform()->Find(path);
        // A missing object reads as "(none)", which keeps it apart from a line that exists but is
        // empty. An object that is found must carry a Text.
        return found ? std::string(found->GetSceneObject()->GetComponent<Text>()->GetText()) : "(none)";
    }
    [[nodiscard]] Ref<SceneObject> Child(std::string_view path) const {
        const auto found = m_Window->gameObject()->GetTransform()->Find(path);
        return found ? found->GetSceneObject() : Ref<SceneObject>();
    }

    std::shared_ptr<Sample::DevWindow> m_Window;
};

TEST_F(SampleDev, ShowsThePortAndTheLastAnswersNewestAtTheBottomAndOpensTheMenu) {
    Open();
    EXPECT_EQ(Shown("Board/Service"), "The evaluation service is not running.");
    EXPECT_EQ(Shown("Board/Lines/0/Expression"), "");

    // Port 0 lets the system pick a free one, so the expected text below takes the number from the
    // service.
    const auto service = EvaluationService::Run(0, false);
    ASSERT_TRUE(EvaluationService::Initialized());
    // The assignment to x comes before the two expressions that read it, as values last from one
    // request to the next.
    for (const std::string expression :
         {"0", "1+1", "x = 6 * 7", "\"a长城长城长城长城长城\"", "Sample.Missing", "version()", "x", "x / 0", "help"}) {
        Evaluate(expression);
    }
    Step(2);
    SavePicture("sample-dev");
    EXPECT_EQ(Shown("Board/Service"), fmt::format("The evaluation service listens on port {}.", service->Port()));
    // Nine evaluated, the eight that the service keeps shown, oldest first.
    EXPECT_EQ(Shown("Board/Lines/0/Expression"), "1+1");
    EXPECT_EQ(Shown("Board/Lines/0/Answer"), "= 2");
    EXPECT_EQ(Shown("Board/Lines/1/Answer"), "= 42");
    // Shortened to fit, between two characters.
    EXPECT_EQ(Shown("Board/Lines/2/Expression"), "\"a长城长城长城长...");
    EXPECT_EQ(Shown("Board/Lines/3/Expression"), "Sample.Missing");
    // Only the prefix is compared, which leaves the wording of the error free.
    EXPECT_EQ(Shown("Board/Lines/3/Answer").substr(0, 7), "error: ");
    // x still holds 6 * 7 from four requests earlier.
    EXPECT_EQ(Shown("Board/Lines/5/Answer"), "= 42");
    // Dividing by zero is answered with 0 and not with an error.
    EXPECT_EQ(Shown("Board/Lines/6/Answer"), "= 0");
    EXPECT_EQ(Shown("Board/Lines/7/Expression"), "help");

    // Asserted first, because a click on a hidden button would say nothing about the menu.
    ASSERT_TRUE(Child("Board/Menu")->ActiveInHierarchy());
    EXPECT_FALSE(KVN::DevelopTools::MenuShown());
    Click(Testing::ScreenPoint(Child("Board/Menu")));
    EXPECT_TRUE(KVN::DevelopTools::MenuShown());
    // Whether the menu is shown is static state too, so it is closed here and not left open for
    // the next test.
    KVN::DevelopTools::ShowMenu(false);
}

} // namespace
