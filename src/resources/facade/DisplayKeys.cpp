/*
 * Turns numeric display keys into asset paths through tables held per type. The first lookup goes
 * through DisplayKeyAsset, which fetches every group named in the settings: a group's list asset
 * names its tables, and AddTable merges those into one table per type. A group whose list is not
 * there yet is loaded from a handler when one of its streaming groups completes. All of this lives
 * in one State, which Forget resets.
 */
#include "resources/facade/DisplayKeys.h"

#include "base/Immortal.h"
#include "base/io/Path.h"
#include "base/text/Format.h"
#include "content/streaming/StreamingManager.h"
#include "core/log/D.h"
#include "core/settings/RegisterSetting.h"
#include "resources/bundles/BundleManager.h"
#include "resources/bundles/ResourceSettings.h"
#include "resources/facade/ResourceMgr.h"

#include <algorithm>
#include <optional>

namespace Displaykey {

using namespace KVN;
using namespace KVN::ResourceManagement;

namespace {

// Fetched tells that the groups have been asked for, not that they have all arrived. TypeNames
// without a value means not read yet, while an empty list means read and found to have no names.
struct State {
    bool Fetched = false;
    DisplayKeyExtension::Tables Tables;
    std::optional<std::vector<std::string>> TypeNames;
};

State& GetState() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

DisplayKeySettings& GetSettings() {
    return *Settings::ProjectSettings::Get<DisplayKeySettings>();
}

bool Lists(const std::vector<std::string>& names, const std::string& name) {
    return std::ranges::find(names, name) != names.end();
}

std::string WithSlashes(std::string_view path) {
    return Base::Replace(path, "\\", "/");
}

// The pointer leads into the table's own entry, so callers copy the text at once instead of
// keeping the pointer.
const std::string* FindPath(const Engine::Ref<DisplayKeyPathAsset>& table, int32_t displayKey) {
    const auto entry = table->paths.find(displayKey);
    return entry == table->paths.end() ? nullptr : &entry->second.objPath;
}

// The first table of a type is held itself, and later ones are copied into it, so that asset's own
// paths change. Holding {1: a} and adding {1: b, 2: c} gives {1: b, 2: c}. The held table may come
// again when its list is reloaded, and is then left alone.
void AddTable(int32_t type, const Engine::Ref<DisplayKeyPathAsset>& table) {
    Engine::Ref<DisplayKeyPathAsset>& held = GetState().Tables[type];
    if (!held) {
        held = table;
    } else if (held != table) {
        for (const auto& [key, entry] : table->paths) {
            held->paths.insert_or_assign(key, entry);
        }
    }
}

} // namespace

std::string DisplayKeyPath::ToString() const {
    return Base::Format("DisplayPath[key:{0}, obj:{1}]", key, objPath);
}

std::string DisplayKeyExtension::SearchPathInAll(int32_t displayKey) {
    for (const auto& [type, table] : DisplayKeyAsset()) {
        if (const std::string* path = FindPath(table, displayKey)) {
            return *path;
        }
    }
    D::Error("dk:{0} 在所有的dk表中找不到", displayKey);
    return {};
}

std::string DisplayKeyExtension::SearchPathByType(int32_t displayKey, int32_t type) {
    const auto* table = DisplayKeyAsset().Find(type);
    if (const std::string* path = table ? FindPath(*table, displayKey) : nullptr) {
        return *path;
    }
    std::string typeName;
    // The name serves the log only; a type without one is shown by its number.
    if (!GetDKTypeName(type, typeName)) {
        typeName = std::to_string(type);
    }
    // The first message is for a table that lacks the key, the second for a type that has no
    // table.
    D::Error(table ? "dk:{0} 在类型{1}的dk表中找不到" : "dk:{0} 没有找到类型{1}的dk表", displayKey, typeName);
    return {};
}

const DisplayKeyExtension::Tables& DisplayKeyExtension::DisplayKeyAsset() {
    State& state = GetState();
    if (state.Fetched) {
        return state.Tables;
    }
    DisplayKeySettings& settings = GetSettings();
    // Set before the groups load, so a group that fails is not tried again at each lookup.
    state.Fetched = true;
    // Put in front, the main group loads before the others, whose entries can then replace its
    // own. This changes the settings object in memory.
    if (!Lists(settings.groups, settings.mainGroup)) {
        settings.groups.insert(settings.groups.begin(), settings.mainGroup);
    }
    // Walks a copy, so the loop does not depend on the settings' list staying unchanged during the
    // loads.
    for (const std::string& group : std::vector(settings.groups)) {
        FetchDisplayKeyPathAsset(group);
    }
    return state.Tables;
}

const std::vector<std::string>& DisplayKeyExtension::DisplayKeyTypeNames() {
    auto& names = GetState().TypeNames;
    if (!names) {
        const std::string& path = GetSettings().typeNamePath;
        const auto definition = ResourceMgr::TryLoadResource<DKTypeDef>(path);
        if (!definition && ResourceMgr::Exists(path)) {
            // Its bundle failed for now: the names are read again at the next call rather than kept empty.
            static const std::vector<std::string> s_None;
            return s_None;
        }
        // A definition that does not exist is remembered as an empty list, so it is not searched
        // for again until Forget.
        names = definition ? definition->typeNames : std::vector<std::string>();
    }
    return *names;
}

bool DisplayKeyExtension::GetDKTypeValue(std::string_view typeName, int32_t& value) {
    if (typeName.empty()) {
        value = -1;
        return false;
    }
    const auto& names = DisplayKeyTypeNames();
    const auto found = std::ranges::find(names, typeName);
    // Values count from 1: with the names {Icon, Model}, "Model" is at index 1 and gets 2. Tables
    // whose type is not listed are all gathered under 0.
    value = found == names.end() ? 0 : static_cast<int32_t>(found - names.begin()) + 1;
    return true;
}

// The reverse of GetDKTypeValue for listed names. Values such as 0 and -1 fall outside the range,
// clear the name and answer false.
bool DisplayKeyExtension::GetDKTypeName(int32_t value, std::string& name) {
    const bool listed = value >= 1 && value <= std::ssize(DisplayKeyTypeNames());
    name = listed ? DisplayKeyTypeNames()[static_cast<size_t>(value - 1)] : std::string();
    return listed;
}

// If the main list is "Res/Keys/List.asset", the group "Event" has "Res/Keys/Event/List.asset".
// Slashes are restored after combining as well, so the result has no backslashes.
std::string DisplayKeyExtension::GetManifestPath(std::string_view groupName) {
    const std::string path = WithSlashes(GetSettings().manifestPath);
    if (groupName == GetSettings().mainGroup) {
        return path;
    }
    return WithSlashes(Base::Path::Combine(Base::Path::DirectoryName(path), groupName, Base::Path::FileName(path)));
}

std::string DisplayKeyExtension::GetGroupResFolder(std::string_view groupName) {
    const std::string folder = WithSlashes(GetSettings().resPath);
    return groupName == GetSettings().mainGroup ? folder : WithSlashes(Base::Path::Combine(folder, groupName));
}

std::vector<std::string> DisplayKeyExtension::GetStreamingGroups(std::string_view assetListPath) {
    return BundleManager::GetBundleGroups(assetListPath);
}

std::string DisplayKeyExtension::ResRoot() {
    return ResourceSettings::Current().resRoot;
}

void DisplayKeyExtension::FetchDisplayKeyPathAsset(std::string_view groupName) {
    const std::string listPath = GetManifestPath(groupName);
    const std::vector<std::string> streamingGroups = GetStreamingGroups(listPath);
    // Loading is put off only if the list belongs to streaming groups and Exists does not find it.
    if (streamingGroups.empty() || ResourceMgr::Exists(listPath, true)) {
        LoadDisplayKeyPathAsset(listPath);
        return;
    }
    KVN_LOG("Add dynamic displayKey: {0}", listPath);
    // The handler captures copies because it outlives this call. It stays on after a match, so a
    // list spread over several groups is loaded again as each completes, picking up tables that
    // could not be loaded before.
    StreamingManager::OnGroupRetrieveCompleted.Add([listPath, streamingGroups](const std::string& name) {
        if (Lists(streamingGroups, name)) {
            KVN_LOG_IN("FetchDisplayKeyPathAsset", "Load dynamic displayKey: {0}, StreamingGroup = {1}", listPath,
                       name);
            LoadDisplayKeyPathAsset(listPath);
        }
    });
}

void DisplayKeyExtension::LoadDisplayKeyPathAsset(const std::string& assetListPath) {
    const auto list = ResourceMgr::TryLoadResource<DKPathAssetList>(assetListPath);
    if (!list) {
        D::Error("DisplayKey列表文件加载失败: {0}", assetListPath);
        return;
    }
    for (const std::string& path : list->paths) {
        const auto table = ResourceMgr::TryLoadResource<DisplayKeyPathAsset>(path);
        // A table that does not load is passed over without an error here, and the rest of the
        // list still counts.
        if (!table) {
            continue;
        }
        if (int32_t type = 0; GetDKTypeValue(table->type, type)) {
            AddTable(type, table);
        } else {
            D::Error("{0} {1} 类型错误，无法解析", path, table->type);
        }
    }
}

void DisplayKeyExtension::Forget() {
    // The State object itself stays where it is, so a reference from DisplayKeyAsset remains valid
    // but shows no tables until they are fetched again.
    GetState() = State();
}

// The strings are what gets registered, so renaming a member in C++ does not change the name its
// field is known by.
void RegisterTypes() {
    Settings::RegisterSetting<DisplayKeySettings>()
        .Field("resPath", &DisplayKeySettings::resPath)
        .Field("manifestPath", &DisplayKeySettings::manifestPath)
        .Field("ScriptPath", &DisplayKeySettings::ScriptPath)
        .Field("typeNamePath", &DisplayKeySettings::typeNamePath)
        .Field("groups", &DisplayKeySettings::groups)
        .Field("mainGroup", &DisplayKeySettings::mainGroup);
    Reflect::Class<DKTypeDef>().Base<Engine::DataAsset>().Field("typeNames", &DKTypeDef::typeNames);
    Reflect::Class<DKPathAssetList>().Base<Engine::DataAsset>().Field("paths", &DKPathAssetList::paths);
    Reflect::Class<DisplayKeyPath>().Field("key", &DisplayKeyPath::key).Field("objPath", &DisplayKeyPath::objPath);
    Reflect::Class<DisplayKeyPathAsset>()
        .Base<Engine::DataAsset>()
        .Field("type", &DisplayKeyPathAsset::type)
        .Field("paths", &DisplayKeyPathAsset::paths);
}

} // namespace Displaykey
