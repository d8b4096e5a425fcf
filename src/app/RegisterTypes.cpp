/*
 * Makes the types of this library known to reflection and to the settings under the names quoted
 * here. The public function first has the content and network libraries register theirs, then
 * opens a module scope and registers its own, partly through the two helpers above it. The quoted
 * names stand apart from the C++ members, so renaming a member does not rename what is registered.
 */
#include "app/RegisterTypes.h"

#include "app/code/HotUpdateConfig.h"
#include "app/code/ILPatchMgr.h"
#include "app/code/MonoBridge.h"
#include "app/config/GameConfig.h"
#include "app/diagnostics/ObjectDebugMonitor.h"
#include "app/logging/LogFileWriter.h"
#include "app/quality/GameQualityChangeNode.h"
#include "app/quality/QualityComponents.h"
#include "app/quality/QualityConfig.h"
#include "app/quality/ShaderVariantMgr.h"
#include "app/tracks/TrackMgr.h"
#include "content/RegisterTypes.h"
#include "core/settings/RegisterSetting.h"
#include "net/RegisterTypes.h"

#include <mutex>

namespace KVN::App {
namespace {

// Called inside the module scope that RegisterTypes opens; called elsewhere, these types would not
// be registered under "KVN.App".
void RegisterQualityTypes() {
    using namespace ResourceManagement;
    Reflect::Enum<GameQuality::RenderQuality>().Values(
        {"Undefined", "LowQuality", "MediumQuality", "HighQuality", "VeryHighQuality"}, -1);
    Settings::RegisterSetting<QualityConfig>()
        .Field("defaultVariant", &QualityConfig::defaultVariant)
        .Field("VariantMap", &QualityConfig::VariantMap);
    Reflect::Class<ShaderVariant>().Field("Quality", &ShaderVariant::Quality).Field("Variant", &ShaderVariant::Variant);
    Reflect::Class<ShaderVariantGroup>()
        .Field("GroupName", &ShaderVariantGroup::GroupName)
        .Field("ShaderVariants", &ShaderVariantGroup::ShaderVariants);
    Settings::RegisterSetting<ShaderVariantWarmUpConfig>()
        .Field("Groups", &ShaderVariantWarmUpConfig::Groups)
        .Field("enable", &ShaderVariantWarmUpConfig::enable);
    GameQualityActiveComp::RegisterType();
    QualitySetting::RegisterType();
    LOD::GameQualityChangeNode::RegisterType();
}

void RegisterCodeTypes() {
    HotUpdateConfig::RegisterType();
    MonoBridge::RegisterType();
    Settings::RegisterSetting<ILFixSettingData>()
        .Field("Assemblies", &ILFixSettingData::Assemblies)
        .Field("withDefaultModule", &ILFixSettingData::withDefaultModule)
        .Field("AssetBundleName", &ILFixSettingData::AssetBundleName)
        .Field("OutputFolder", &ILFixSettingData::OutputFolder);
}

} // namespace

void RegisterTypes() {
    static std::once_flag s_Once;
    // Callers on other threads wait here until the first call has finished. If a registration
    // throws, the flag stays unset and the next call runs the whole list again. Nothing in the
    // list may call this function, which would wait for itself.
    std::call_once(s_Once, [] {
        // These two run before the scope below opens, so that their types are not counted to
        // "KVN.App".
        Content::RegisterTypes();
        ::Net::RegisterTypes();
        // Holds until the end of the lambda, so a new registration for this library belongs after
        // this line.
        const Reflect::ModuleScope module("KVN.App");
        RegisterQualityTypes();
        RegisterCodeTypes();
        KVNConfig::GameConfigDef::RegisterType();
        Settings::RegisterSetting<LogFileSettings>().Field("expirationDelay", &LogFileSettings::expirationDelay);
        Reflect::Class<ObjectDebugMonitor>().Base<Engine::Component>().Method("ToString",
                                                                              &ObjectDebugMonitor::ToString);
        Reflect::Class<TrackAssetList>()
            .Base<Engine::DataAsset>()
            .Field("directory", &TrackAssetList::directory)
            .Field("assets", &TrackAssetList::assets);
    });
}

} // namespace KVN::App
