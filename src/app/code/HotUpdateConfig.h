#pragma once

#include "core/settings/ProjectSettings.h"

#include <string>
#include <vector>

namespace KVN {

/// Which code modules are downloaded, and where they lie among the assets.
class HotUpdateConfig final : public Settings::KVNProjectSetting<HotUpdateConfig> {
public:
    using Names = std::vector<std::string>;

    /// While false, HotFixMgr::Initialize loads nothing.
    static inline bool bUseHotFix = true;

    /// The milliseconds that paced loading may take of a frame.
    float LoadDllPerFrameMaxTime = 50;
    /// Loaded on request only.
    Names CannotAutoLoadDllNames;
    /// The modules in load order, with or without ".dll": first this list, then the next.
    Names HotupdateDllNames;
    Names HotupdateAsmdefNames;
    /// The application's own modules that have a metadata file.
    Names AOTAssemblys;
    std::string BundlePath = "Assets/Domain/";
    std::string MetaBundlePath = "Assets/Domain/";

    // For the build tools.
    std::string HotUpdateDllPath;
    std::string MetadataAOTDllPath;
    Names PreserveSkipAssembly;
    Names PreserveSkipAssemblyPrefix;
    Names MetaSkipList;
    Names ComponentDllList;
    Names BaseAotMetaAssemblyFiles;

    /// The record, or the defaults where there is none. Do not keep it across a Reload.
    [[nodiscard]] static const HotUpdateConfig& Current();

    static void RegisterType();
};

} // namespace KVN
