#pragma once

#include "base/io/Stream.h"
#include "core/common/AssemblyUtils.h"
#include "core/settings/ProjectSettings.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace KVN {

class ILFixSettingData final : public Settings::KVNProjectSetting<ILFixSettingData> {
public:
    /// The modules that may have a patch, in load order.
    std::vector<std::string> Assemblies;
    /// Whether the default module for game scripts comes after them.
    bool withDefaultModule = true;
    /// For the build tools: the bundle that carries the patches.
    std::string AssetBundleName = "patch";
    /// The asset folder of the patches.
    std::string OutputFolder = "Assets/Patch";
};

/// The patch settings: the record's, or the defaults where there is none.
class ILFixSettings {
public:
    static constexpr std::string_view DefaultModuleName = AssemblyUtils::ScriptModuleName;

    /// The folder of raw patches, in the player's data folder.
    [[nodiscard]] static std::string PatchPath();
    /// Kept until Clear.
    [[nodiscard]] static std::vector<std::string> Assemblies();
    static void Clear();

    [[nodiscard]] static std::string AssetBundleName();
    static void SetAssetBundleName(std::string name);
    [[nodiscard]] static std::string OutputFolder();
    static void SetOutputFolder(std::string folder);
};

/// Applies the signed patch "<module>.patch.bytes" of each module that has one. Main thread only.
class ILPatchMgr {
public:
    /// From an asset path to its stream, or to null when there is no such patch.
    using PatchStreamReader = std::function<std::unique_ptr<Base::Stream>(const std::string& assetPath)>;
    /// Whether the module's packed patch may be applied.
    using PatchChecker = std::function<bool(const std::string& assemblyName)>;
    using ErrorCallback = std::function<void(const std::exception_ptr& error)>;

    /// At the first failure it tells `onError` and unloads every patch, also those of earlier calls.
    static void Init(const PatchStreamReader& reader, const PatchChecker& checker = {},
                     const ErrorCallback& onError = {}, bool checkNew = false);
    /// Whether the folder of raw patches exists. While it does, no packed patch is applied.
    [[nodiscard]] static bool loadRawPatch();
    static void DefaultErrorCallback(const std::exception_ptr& error);
};

} // namespace KVN
