// What the pictures of the sample's windows share: the screen, the sample's own layout, art and texts, and a look at
// what a window shows.
#pragma once

#include "base/io/File.h"
#include "config/localization/LocalizationMgr.h"
#include "core/update/FrameUpdateRegistry.h"
#include "host/simulated/Install.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Time.h"
#include "platform/render/Camera.h"
#include "platform/ui/text/Text.h"
#include "support/draw/DrawTest.h"
#include "support/main/Folders.h"
#include "support/windows/Layouts.h"
#include "ui/windows/WndMgr.h"

#include <memory>
#include <string>

namespace Testing {

/// A 1280 x 720 screen with the sample's layout `prefab` (under its UI folder), the sky, panel and plate art, and the
/// sample's Chinese and Arabic texts, in Chinese: the windows' support keeps its English ones.
class SampleWindowTest : public DrawTest {
protected:
    explicit SampleWindowTest(const std::string& prefab) : DrawTest(1280, 720) {
        Simulated::Install();
        AssetFiles files;
        for (const std::string& path :
             {"Assets/Q9/ResNew/UI/Prefab/" + prefab, std::string("Assets/Q9/ResNew/Home/Dawn.png"),
              std::string("Assets/Q9/Config/Gen/i18n/cn.lang"), std::string("Assets/Q9/Config/Gen/i18n/ar.lang"),
              std::string("Assets/Q9/ResNew/Loading/Art/Panel.png"),
              std::string("Assets/Q9/ResNew/Loading/Art/Panel.png.import"),
              std::string("Assets/Q9/ResNew/Loading/Art/Plate.png"),
              std::string("Assets/Q9/ResNew/Loading/Art/Plate.png.import")}) {
            files.emplace(path, Base::AsText(Base::File::ReadBytes(SourceDir() / "sample/content" / path)));
        }
        InitWindows(std::move(files));
        KVN::Localization::LocalizationMgr::SetCurrentLanguage("cn");
        // As the application object does, for the windows' updates.
        Listen(Engine::FrameLoop::On(Engine::Phase::Update),
               [] { KVN::FrameUpdateRegistry::Update(Engine::Time::DeltaTime()); });
        Spawn<Engine::Camera>()->BackgroundColor = {0, 0, 0, 1};
    }

    /// Shows the window with its data and steps until it is drawn.
    template <class Window, class Data>
    std::shared_ptr<Window> ShowWindow(std::shared_ptr<Data> data) {
        auto window = KVN::UI::WndMgr::Show<Window>(std::move(data));
        EXPECT_TRUE(StepUntil(KVN::UI::WndMgr::IsAnyUIShown, 10));
        Step(2);
        m_Shown = window;
        return window;
    }

    /// The text at the path of the window last shown, or "(none)".
    [[nodiscard]] std::string Shown(std::string_view path) const {
        const auto found = m_Shown->gameObject()->GetTransform()->Find(path);
        return found ? std::string(found->GetSceneObject()->GetComponent<Engine::Text>()->GetText()) : "(none)";
    }
    [[nodiscard]] bool Visible(std::string_view path) const {
        const auto found = m_Shown->gameObject()->GetTransform()->Find(path);
        return found && found->GetSceneObject()->ActiveSelf();
    }

private:
    std::shared_ptr<KVN::UI::UIBase> m_Shown;
};

} // namespace Testing
