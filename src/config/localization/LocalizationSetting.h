#pragma once

#include "core/settings/ProjectSettings.h"
#include "core/values/SerializableDictionary.h"

#include <string>
#include <vector>

namespace KVN::Localization {

/// The keys with these prefixes are shipped apart, in one file for each language.
struct LocalizationSplit {
    std::vector<std::string> prefixes;
    std::string outputFolder;
};

/// How the language files are laid out. The client reads only the splits' folders; the rest is for content tools.
class LocalizationSetting : public Settings::KVNProjectSetting<LocalizationSetting> {
public:
    std::string rootPath;
    bool withHeader = false;
    std::vector<LocalizationSplit> splits;
};

/// Texts by key as a plain asset, for game code.
class LocalizationAsset : public Engine::DataAsset {
public:
    using LocalizationDictionary = SerializableDictionary<std::string, std::string>;

    LocalizationDictionary LocalizationDic;
};

} // namespace KVN::Localization
