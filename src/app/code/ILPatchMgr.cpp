#include "app/code/ILPatchMgr.h"

#include "base/ErrorText.h"
#include "base/Immortal.h"
#include "base/ScopeExit.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "platform/code/PatchRuntime.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"

#include <algorithm>
#include <optional>

namespace KVN {
namespace {

constexpr const char* PatchSuffix = ".patch.bytes";

ILFixSettingData& Data() {
    static Engine::Ref<ILFixSettingData> s_Data;
    if (!s_Data) {
        const auto record = Settings::ProjectSettings::Get<ILFixSettingData>();
        s_Data = record ? record : Engine::Create<ILFixSettingData>();
    }
    return *s_Data;
}

std::optional<std::vector<std::string>>& CachedAssemblies() {
    static Base::Immortal<std::optional<std::vector<std::string>>> s_Assemblies;
    return *s_Assemblies;
}

void LoadRawPatch(const std::string& name, bool checkNew) {
    const std::string path = Base::Path::SafeJoin(ILFixSettings::PatchPath(), name + PatchSuffix);
    if (Base::File::Exists(path)) {
        Engine::Log::Info("loading raw patch " + name + " hotfix ...");
        Engine::PatchRuntime::Load(Base::File::ReadBytes(path), checkNew);
    }
}

void LoadPackedPatch(const std::string& name, const ILPatchMgr::PatchStreamReader& reader, bool checkNew) {
    if (const auto stream = reader(ILFixSettings::OutputFolder() + "/" + name + PatchSuffix)) {
        Engine::Log::Info("loading patch " + name + " hotfix ...");
        Engine::PatchRuntime::Load(stream->ReadToEnd(), checkNew);
    }
}

} // namespace

std::string ILFixSettings::PatchPath() {
    return Engine::Application::PersistentDataPath() + "/Patch";
}

std::vector<std::string> ILFixSettings::Assemblies() {
    auto& names = CachedAssemblies();
    if (!names) {
        names = Data().Assemblies;
        if (Data().withDefaultModule && std::ranges::count(*names, DefaultModuleName) == 0) {
            names->emplace_back(DefaultModuleName);
        }
    }
    return *names;
}

void ILFixSettings::Clear() {
    CachedAssemblies().reset();
}

std::string ILFixSettings::AssetBundleName() {
    return Data().AssetBundleName;
}

void ILFixSettings::SetAssetBundleName(std::string name) {
    Data().AssetBundleName = std::move(name);
}

std::string ILFixSettings::OutputFolder() {
    return Data().OutputFolder;
}

void ILFixSettings::SetOutputFolder(std::string folder) {
    Data().OutputFolder = std::move(folder);
}

void ILPatchMgr::Init(const PatchStreamReader& reader, const PatchChecker& checker, const ErrorCallback& onError,
                      bool checkNew) {
    try {
        for (const std::string& name : ILFixSettings::Assemblies()) {
            if (name.empty()) {
                continue;
            }
            if (loadRawPatch()) {
                LoadRawPatch(name, checkNew);
            } else if (reader && (!checker || checker(name))) {
                LoadPackedPatch(name, reader, checkNew);
            }
        }
    } catch (...) {
        const Base::ScopeExit unload([] { Engine::PatchRuntime::UnloadAll(); });
        (onError ? onError : ErrorCallback(&DefaultErrorCallback))(std::current_exception());
    }
}

bool ILPatchMgr::loadRawPatch() {
    return Base::Directory::Exists(ILFixSettings::PatchPath());
}

void ILPatchMgr::DefaultErrorCallback(const std::exception_ptr& error) {
    const Base::ErrorText text = Base::TextOf(error);
    Engine::Log::Error("Patch failed, all patches will be unloaded: " + text.Message + "\r\n" + text.StackTrace);
}

} // namespace KVN
