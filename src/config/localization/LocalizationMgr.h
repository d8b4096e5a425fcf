#pragma once

#include "base/text/Format.h"
#include "config/localization/ILocalizationTable.h"
#include "resources/facade/AssetOwner.h"

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Base {
class Stream;
}

namespace KVN::Localization {

/// Every localized text comes from here. A language's file is opened by its first lookup; a key without a text stands
/// for itself. Main thread only.
class LocalizationMgr {
public:
    class LocalizationParse;
    using Table = std::shared_ptr<ILocalizationTable>;
    using AssetLocator = std::function<std::string(const std::string& language)>;
    using LuaFuncInvoke = std::function<std::vector<std::string>()>;

    static constexpr std::string_view AR = "ar";
    /// A language's place in this list is its index.
    static constexpr std::array<std::string_view, 17> Languages{"en", "cn", "ar", "de", "fr", "jp", "kr", "po", "ru",
                                                                "sp", "th", "tr", "zh", "vi", "id", "it", "pl"};
    static constexpr std::string_view LocaleSettingPrefKey = "LOCALIZATION_LANGUAGE_PLAYER_SETTING";
    static constexpr std::string_view LocaleAssetType = "bytes";
    static constexpr std::string_view LocalKeyPrefix = "LC_";
    static constexpr std::string_view DefaultAssetPath = "Assets/Q9/Config/Gen/i18n/";

    /// The language is the forced one, else the player's choice, else the device's. Throws for an empty folder.
    static void Init(std::string_view assetPath, std::string_view forceLanguage = {});
    [[nodiscard]] static bool Initialized() noexcept;
    static void SetInitialized(bool initialized) noexcept;
    /// Puts everything back as at launch: the language, the tables, the folder, the locator, the awaited split files,
    /// the rich messages' functions and the texts cached. For code that starts over while the process goes on.
    static void Forget();
    /// While set, lookups answer with their keys.
    [[nodiscard]] static bool ShowLocaleKey() noexcept;
    static void SetShowLocaleKey(bool show) noexcept;

    // The language.

    [[nodiscard]] static const std::string& CurrentLanguage() noexcept;
    static void SetCurrentLanguage(std::string_view language);
    /// The player's choice: it is saved, and the other languages are released. Texts on screen stay as they are.
    static void SetLocalizationLanguage(std::string_view language);
    /// The code in lower case, or "en" for an unknown one.
    [[nodiscard]] static std::string ValidateLanguage(std::string_view language);
    [[nodiscard]] static std::string SystemLanguage() { return GetSystemLanguage(); }
    [[nodiscard]] static std::string GetSystemLanguage();
    /// An index that is kept for the boot; it does not follow the current language.
    [[nodiscard]] static int LanguageID() noexcept;
    static void SetLanguageID(int index) noexcept;
    /// The code of LanguageID in upper case; empty when that is no index.
    [[nodiscard]] static std::string Language();

    // Texts.

    [[nodiscard]] static std::string Get(std::string_view key) { return std::string(GetView(key)); }
    /// Get without the copy. Use it at once: it points into the table, or into `key`.
    [[nodiscard]] static std::string_view GetView(std::string_view key);
    /// The text of a key ("LC_..."), or else of a rich message. Always in the current language.
    [[nodiscard]] static std::string Parse(std::string_view src, std::string_view language = {});
    [[nodiscard]] static std::string GetText(std::string_view key, int /*language*/ = -1) { return Parse(key); }

    /// Fills the key's text as Base::Format does. A failure is logged and answered with the key.
    template <class... Args>
    [[nodiscard]] static std::string Format(std::string_view key, const Args&... args) {
        return FormatEach(key, std::array<Base::FormatArg, sizeof...(Args)>{Base::FormatArg(args)...});
    }
    [[nodiscard]] static std::string Format(std::string_view key, const Base::ValueList& args);
    [[nodiscard]] static std::string FormatWithStringArray(std::string_view key, const std::vector<std::string>& args);

    /// Whether the current language's texts cannot be read now because the bundle of their file, or of a split file,
    /// had its copy found damaged and is being fetched again; until it is back, each key stands for itself. If so,
    /// `again` runs once the copies are back, while `owner` lives, for a text that showed its key to look it up anew.
    /// An owner is told once: asking again replaces what it asked before.
    static bool OnceTextsAreBack(AssetOwner owner, std::function<void()> again);

    /// Index 0 and any index outside the list mean the current language.
    [[nodiscard]] static bool HasKey(std::string_view key, int language = -1);
    [[nodiscard]] static bool HasKeyByStrIndex(std::string_view key, std::string_view language);

    // Right-to-left display; see RTLSupport.

    [[nodiscard]] static bool IsArabic() noexcept { return CurrentLanguage() == AR; }
    /// These three add their markers only while the language is Arabic.
    [[nodiscard]] static std::string Cut();
    [[nodiscard]] static std::string Clip();
    [[nodiscard]] static std::string LTR(std::string_view str);
    [[nodiscard]] static std::string Fix(std::string_view src);

    // Tables. Where a language is optional, none means the current one.

    static void SetLanguageAssetLocator(AssetLocator locator);
    [[nodiscard]] static std::string LocateLanguageAsset(const std::string& language);
    [[nodiscard]] static std::string DefaultAssetLocator(const std::string& language);
    /// Null when the file is missing or damaged; the next call tries again.
    static Table GetLanguageTable(std::string_view language = {});
    /// A new table, with the split files that are present. The others join the language when their groups arrive, and
    /// one whose bundle's copy is found damaged once that copy is back.
    static Table LoadLanguage(const std::string& language);
    static Table LoadLanguage(std::unique_ptr<Base::Stream> stream);
    /// Adds the file as a patch to `table`, or else to the language's own.
    static void AddLanguage(std::string_view language, const std::string& languageFilePath, Table table = {});
    static void ReleaseLanguage(std::string_view language = {});

private:
    static std::string FormatEach(std::string_view key, std::span<const Base::FormatArg> args);
};

} // namespace KVN::Localization
