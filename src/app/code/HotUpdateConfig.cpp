#include "app/code/HotUpdateConfig.h"

#include "core/settings/RecordOrDefaults.h"
#include "core/settings/RegisterSetting.h"

namespace KVN {

const HotUpdateConfig& HotUpdateConfig::Current() {
    return Settings::RecordOrDefaults<HotUpdateConfig>();
}

void HotUpdateConfig::RegisterType() {
    Settings::RegisterSetting<HotUpdateConfig>()
        .StaticField("bUseHotFix", &bUseHotFix)
        .Field("LoadDllPerFrameMaxTime", &HotUpdateConfig::LoadDllPerFrameMaxTime)
        .Field("CannotAutoLoadDllNames", &HotUpdateConfig::CannotAutoLoadDllNames)
        .Field("HotupdateDllNames", &HotUpdateConfig::HotupdateDllNames)
        .Field("HotupdateAsmdefNames", &HotUpdateConfig::HotupdateAsmdefNames)
        .Field("AOTAssemblys", &HotUpdateConfig::AOTAssemblys)
        .Field("BundlePath", &HotUpdateConfig::BundlePath)
        .Field("MetaBundlePath", &HotUpdateConfig::MetaBundlePath)
        .Field("HotUpdateDllPath", &HotUpdateConfig::HotUpdateDllPath)
        .Field("MetadataAOTDllPath", &HotUpdateConfig::MetadataAOTDllPath)
        .Field("PreserveSkipAssembly", &HotUpdateConfig::PreserveSkipAssembly)
        .Field("PreserveSkipAssemblyPrefix", &HotUpdateConfig::PreserveSkipAssemblyPrefix)
        .Field("MetaSkipList", &HotUpdateConfig::MetaSkipList)
        .Field("ComponentDllList", &HotUpdateConfig::ComponentDllList)
        .Field("BaseAotMetaAssemblyFiles", &HotUpdateConfig::BaseAotMetaAssemblyFiles);
}

} // namespace KVN
