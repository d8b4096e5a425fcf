// Game data names art by number. The assets here map those numbers to asset paths.
#pragma once

#include "base/OrderedMap.h"
#include "core/settings/ProjectSettings.h"
#include "core/values/SerializableDictionary.h"
#include "platform/engine/assets/Asset.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Displaykey {

class DisplayKeySettings final : public KVN::Settings::KVNProjectSetting<DisplayKeySettings> {
public:
    std::string resPath;
    /// The main group's list of tables.
    std::string manifestPath;
    std::string ScriptPath;
    std::string typeNamePath;
    std::vector<std::string> groups;
    std::string mainGroup = "Main";
};

/// The names of the types, the first of which has the value 1.
class DKTypeDef final : public Engine::DataAsset {
public:
    std::vector<std::string> typeNames;
};

/// The asset paths of one group's tables.
class DKPathAssetList final : public Engine::DataAsset {
public:
    std::vector<std::string> paths;
};

struct DisplayKeyPath {
    int32_t key = 0;
    std::string objPath;

    [[nodiscard]] std::string ToString() const;
};

/// One table: keys of one type.
class DisplayKeyPathAsset final : public Engine::DataAsset {
public:
    class PathDictionary : public KVN::SerializabledSortedDictionary<int32_t, DisplayKeyPath> {};

    std::string type;
    PathDictionary paths;
};

/// Resolves display keys. The first lookup loads the groups that are on the device, and the others follow as their
/// streaming groups complete. Of two entries with one key and type, the later wins. Main thread only.
class DisplayKeyExtension {
public:
    using Tables = Base::OrderedMap<int32_t, Engine::Ref<DisplayKeyPathAsset>>;

    /// An unknown key is logged and answered with the empty text. Without a type, the type loaded first wins.
    [[nodiscard]] static std::string ToDisplayKeyAssetPath(int32_t displayKey) { return SearchPathInAll(displayKey); }
    [[nodiscard]] static std::string ToDisplayKeyAssetPath(int32_t displayKey, int32_t type) {
        return SearchPathByType(displayKey, type);
    }
    [[nodiscard]] static std::string SearchPathInAll(int32_t displayKey);
    [[nodiscard]] static std::string SearchPathByType(int32_t displayKey, int32_t type);

    /// By type value.
    static const Tables& DisplayKeyAsset();
    static const std::vector<std::string>& DisplayKeyTypeNames();
    /// False only for an empty name; one that is not listed has the value 0.
    static bool GetDKTypeValue(std::string_view typeName, int32_t& value);
    static bool GetDKTypeName(int32_t value, std::string& name);

    /// Every group but the main one lies in a subfolder of its name.
    [[nodiscard]] static std::string GetManifestPath(std::string_view groupName);
    [[nodiscard]] static std::string GetGroupResFolder(std::string_view groupName);
    [[nodiscard]] static std::vector<std::string> GetStreamingGroups(std::string_view assetListPath);
    [[nodiscard]] static std::string ResRoot();

    /// Loads the group's tables now, or whenever a streaming group that brings them completes.
    static void FetchDisplayKeyPathAsset(std::string_view groupName);
    static void LoadDisplayKeyPathAsset(const std::string& assetListPath);

    /// Forgets the loaded tables and type names, so that the next lookup loads them again from the content then
    /// loaded; for code (and tests) that start the content over while the process goes on.
    static void Forget();
};

void RegisterTypes();

} // namespace Displaykey
