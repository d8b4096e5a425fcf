#include "host/client/Launch.h"

#include "base/Exception.h"
#include "platform/engine/Application.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/Instantiate.h"
#include "platform/engine/assets/SceneLoader.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/InputField.h"
#include "platform/ui/text/Text.h"

namespace Host {

using namespace Engine;

void Launch() {
    SceneLoader::Load("First");
    const auto bundle = AssetBundle::LoadFromFile(Application::PackagePath() + "/welcome.bundle");
    if (!bundle) {
        throw Base::InvalidDataException("The application's package holds no first screen.");
    }
    const auto screen =
        Instantiate(bundle->LoadAsset<SceneObject>("Welcome"), SceneObject::Find("/Canvas")->GetTransform());
    const auto field = screen->GetComponentInChildren<InputField>();
    const auto button = screen->GetComponentInChildren<Button>();
    button->Clicked.Add([field, label = button->GetComponentInChildren<Text>()] {
        label->SetText("Hello, " + (field->GetText().empty() ? "commander" : field->GetText()) + "!");
    });
}

} // namespace Host
