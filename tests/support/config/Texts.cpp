#include "support/config/Texts.h"

#include "base/codec/Json.h"
#include "config/RegisterTypes.h"
#include "config/localization/LocalizationSetting.h"

namespace Testing {

using KVN::Localization::LocalizationMgr;

AssetFiles WithTexts(const Texts& texts, const std::string& language, AssetFiles files) {
    KVN::Config::RegisterTypes();
    // The texts are kept for the run once loaded: a table that an earlier test loaded from its own package would
    // stand in for these.
    LocalizationMgr::Forget();
    Base::ValueMap source;
    for (const auto& [key, text] : texts) {
        source.Add(key, text);
    }
    files[fmt::format("{}{}.lang", LocalizationMgr::DefaultAssetPath, language)] = Base::Json::Write(source);
    files.emplace(KVN::Settings::SerializedUtils::GetSerializedPath<KVN::Localization::LocalizationSetting>(),
                  R"({"$type": "KVN.Localization.LocalizationSetting"})");
    return files;
}

void InitTexts(const Texts& texts, const std::string& language) {
    InitResources(WithTexts(texts, language));
    LocalizationMgr::SetCurrentLanguage(language);
}

} // namespace Testing
