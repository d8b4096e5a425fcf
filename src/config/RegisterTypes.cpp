/*
 * Describes the localization records and the text and layout components to the reflection system,
 * under the module name KVN.Config. The content types are registered first, before that module's
 * scope is opened, and the whole sequence completes once per process.
 */
#include "config/RegisterTypes.h"

#include "config/components/KVNTextMeshPro.h"
#include "config/components/KeyBoundText.h"
#include "config/components/RtlLayout.h"
#include "config/localization/LocalizationSetting.h"
#include "content/RegisterTypes.h"
#include "core/settings/RegisterSetting.h"

#include <mutex>

namespace KVN::Config {
namespace {

using namespace Localization;

void RegisterRecords() {
    Reflect::Class<LocalizationSplit>()
        .Field("prefixes", &LocalizationSplit::prefixes)
        .Field("outputFolder", &LocalizationSplit::outputFolder);
    Settings::RegisterSetting<LocalizationSetting>()
        .Field("rootPath", &LocalizationSetting::rootPath)
        .Field("withHeader", &LocalizationSetting::withHeader)
        .Field("splits", &LocalizationSetting::splits);
    Reflect::Class<LocalizationAsset>().Base<Engine::DataAsset>().Field("LocalizationDic",
                                                                        &LocalizationAsset::LocalizationDic);
}

// KeyBoundText registers itself, as its fields are private, and adds its two derived classes. The
// mesh classes name the engine's mesh as their base and pass over the RightToLeftTextMesh template
// between them.
void RegisterComponents() {
    UI::KeyBoundText::RegisterType();
    Reflect::Class<UI::KVNTextMeshPro>().Base<Engine::WorldTextMesh>();
    Reflect::Class<UI::KVNTextMeshProUGUI>().Base<Engine::CanvasTextMesh>();
    Reflect::Class<LayoutRtlAlignment>().Base<Engine::Component>();
    Reflect::Class<ChildrenReorder>()
        .Base<Engine::Component>()
        .Field("startIndex", &ChildrenReorder::startIndex)
        .Field("endIndex", &ChildrenReorder::endIndex);
}

} // namespace

void RegisterTypes() {
    static std::once_flag s_Once;
    // Concurrent callers wait here until the first has finished. If the registration throws, the
    // flag stays unset and the next call starts again from the top.
    std::call_once(s_Once, [] {
        Content::RegisterTypes();
        const Reflect::ModuleScope module("KVN.Config");
        RegisterRecords();
        RegisterComponents();
    });
}

} // namespace KVN::Config
