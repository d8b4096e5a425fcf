/*
 * Answers texts by key in the current language and manages the tables behind them. A lookup goes
 * from GetView to GetLanguageTable, which loads the language's main file on first use and adds its
 * split files as patches. A split that cannot be read yet waits in one of two lists: for its
 * streaming group to be downloaded, or for its bundle to be fetched again. Both paths end in
 * AddLanguage. All of this shares one State, in which CurrentTable has to be cleared whenever the
 * language changes or a table is removed.
 */
#include "config/localization/LocalizationMgr.h"

#include "base/Immortal.h"
#include "base/io/Path.h"
#include "base/text/Strings.h"
#include "config/format/TimeFormatCachePool.h"
#include "config/localization/BinaryLocalizationTable.h"
#include "config/localization/LocalizationParse.h"
#include "config/localization/LocalizationSetting.h"
#include "config/rtl/RTLSupport.h"
#include "content/streaming/StreamingManager.h"
#include "core/log/D.h"
#include "platform/engine/Application.h"
#include "platform/engine/Preferences.h"
#include "resources/bundles/BundleManager.h"
#include "resources/facade/ResourceMgr.h"

#include <fmt/format.h>

namespace KVN::Localization {
namespace {

constexpr std::string_view FallbackLanguage = "en";
constexpr std::string_view ShowKeysPrefKey = "ShowLCKey";

using Device = Engine::SystemLanguage;
// Two device languages may share a code, as Chinese and ChineseSimplified do. A device language
// without a row here, English among them, gets FallbackLanguage.
constexpr std::pair<Device, std::string_view> DeviceLanguages[]{{Device::Chinese, "cn"},
                                                                {Device::ChineseSimplified, "cn"},
                                                                {Device::Arabic, "ar"},
                                                                {Device::German, "de"},
                                                                {Device::French, "fr"},
                                                                {Device::Japanese, "jp"},
                                                                {Device::Korean, "kr"},
                                                                {Device::Portuguese, "po"},
                                                                {Device::Russian, "ru"},
                                                                {Device::Spanish, "sp"},
                                                                {Device::Thai, "th"},
                                                                {Device::Turkish, "tr"},
                                                                {Device::ChineseTraditional, "zh"},
                                                                {Device::Vietnamese, "vi"},
                                                                {Device::Indonesian, "id"},
                                                                {Device::Italian, "it"},
                                                                {Device::Polish, "pl"}};

/// A split file that had not been downloaded when its language was loaded.
struct AwaitedSplit {
    std::string Language;
    // The arrival of any one of these groups is enough for the split to be added.
    std::vector<std::string> Groups;
};

/// A split file whose read failed while the copy of its bundle was being fetched again: it joins the table once the
/// copy is back.
struct RefetchedSplit {
    std::string Language;
    std::string Path;
    // Weak, so that waiting does not keep a released table alive; the split is dropped when the
    // table is gone.
    std::weak_ptr<ILocalizationTable> Table;
};

/// One that waits on behalf of its owner for the current language's texts to be back. An owner has one: the last it
/// asked for.
struct TextsWaiter {
    AssetOwner Owner;
    // Tells a waiter from an earlier one of the same owner, whose callback may still run.
    uint64_t Id = 0;
};

// Everything that the manager remembers between calls. Forget assigns a fresh one, so a new field
// is reset along with the others as long as its initial value stands here.
struct State {
    /// The entry of Tables for Language, once a lookup has found it.
    ILocalizationTable* CurrentTable = nullptr;
    bool ShowLocaleKey = false;
    bool Initialized = false;
    int LanguageID = 0;
    std::string Language{FallbackLanguage};
    std::string AssetPath{LocalizationMgr::DefaultAssetPath};
    Base::OrderedMap<std::string, LocalizationMgr::Table> Tables;
    LocalizationMgr::AssetLocator Locator;
    /// By path, for the rest of the run.
    Base::OrderedMap<std::string, AwaitedSplit> AwaitedSplits;
    std::vector<RefetchedSplit> RefetchedSplits;
    std::vector<TextsWaiter> TextsWaiters;
    uint64_t LastTextsWaiter = 0;
};

State& GetState() noexcept {
    static Base::Immortal<State> s_State;
    return *s_State;
}

// An empty code stands for the current language throughout this code.
std::string OrCurrent(std::string_view language) {
    return language.empty() ? GetState().Language : std::string(language);
}

std::string LanguageFileIn(std::string_view folder, std::string_view language) {
    const std::string name = fmt::format("{}.{}", language, LocalizationMgr::LocaleAssetType);
    // Backslashes are replaced before and after the join, so that a file has one spelling of its
    // path. Paths serve as map keys and patch names, where a second spelling would count as
    // another file.
    return Base::Replace(Base::Path::Combine(Base::Replace(folder, "\\", "/"), name), "\\", "/");
}

/// The split files of the language, which only bundles hold.
std::vector<std::string> SplitFilesOf(const std::string& language) {
    std::vector<std::string> paths;
    const auto setting = ResourceMgr::LoadType() == ResourceManagement::AssetType::RemoteBundle
                             ? LocalizationSetting::Instance()
                             : nullptr;
    if (setting) {
        for (const LocalizationSplit& split : setting->splits) {
            paths.push_back(LanguageFileIn(split.outputFolder, language));
        }
    }
    return paths;
}

/// Whether a split of the language waits for the copy of its bundle.
bool AwaitsRefetchedSplit(const std::string& language) {
    return std::ranges::any_of(GetState().RefetchedSplits,
                               [&](const RefetchedSplit& split) { return split.Language == language; });
}

/// Adds each split whose bundle is no longer being fetched again to its table, while that lives. One whose fetch
/// failed is skipped, as a missing split is; one that finds another copy damaged waits again. Lookups call it first, so
/// that none answers a key that a split back by then holds.
void AddRefetchedSplits() {
    State& state = GetState();
    if (state.RefetchedSplits.empty()) {
        return;
    }
    // The splits are taken out of the list before any is added, because AddLanguage may append to
    // that list again when it finds another copy damaged.
    std::vector<RefetchedSplit> back;
    std::erase_if(state.RefetchedSplits, [&](const RefetchedSplit& split) {
        if (ResourceMgr::RefetchingFor({split.Path})) {
            return false;
        }
        back.push_back(split);
        return true;
    });
    for (const RefetchedSplit& split : back) {
        if (const LocalizationMgr::Table table = split.Table.lock()) {
            LocalizationMgr::AddLanguage(split.Language, split.Path, table);
        }
    }
}

/// Has the split join `table` once the copy of its bundle is back, unless it waits already.
void AwaitRefetchedSplit(const std::string& language, const std::string& path, const LocalizationMgr::Table& table) {
    State& state = GetState();
    // The table is compared as well as the path: a language that was released and loaded again has
    // a new table, and its split has to wait on its own account.
    if (std::ranges::any_of(state.RefetchedSplits, [&](const RefetchedSplit& split) {
            return split.Path == path && split.Table.lock() == table;
        })) {
        return;
    }
    KVN_LOG_IN("LoadLanguage", "Split localization file {0} is added once its bundle is back", path);
    // Entered before the callback is registered, since the callback finds its work in this list.
    state.RefetchedSplits.push_back({language, path, table});
    ResourceMgr::RunOnceRefetched(table, {path}, [] {
        // Handles every split that is back by now, not just this one. A split already added by a
        // lookup has left the list, so it is not added twice.
        AddRefetchedSplits();
        return true;
    }).Forget();
}

void OnGroupRetrieved(const std::string& group) {
    // A copy, because adding a split may load its language, which awaits further splits.
    const auto splits = GetState().AwaitedSplits;
    for (const auto& [path, split] : splits) {
        if (std::ranges::find(split.Groups, group) != split.Groups.end()) {
            KVN_LOG_IN("LoadLanguage", "Load split localization file: {0}, StreamingGroup = {1}", path, group);
            LocalizationMgr::AddLanguage(split.Language, path);
        }
    }
}

void AwaitSplit(const std::string& language, const std::string& path) {
    // Without groups there is no download to wait for, so the split is left out with a warning.
    std::vector<std::string> groups = ResourceManagement::BundleManager::GetBundleGroups(path);
    if (groups.empty()) {
        KVN_WARNING_IN("LoadLanguage", "Bundle groups for '{0}' not found", path);
        return;
    }
    KVN_LOG_IN("LoadLanguage", "Add split localization file: {0}", path);
    // The listener is registered with the first entry only. Entries are not removed one by one, so
    // the map is empty exactly while nobody listens, and Forget relies on the same test.
    if (GetState().AwaitedSplits.empty()) {
        ResourceManagement::StreamingManager::OnGroupRetrieveCompleted.Add(&OnGroupRetrieved);
    }
    // Keyed by path, so loading a language a second time replaces the entry instead of doubling
    // it.
    GetState().AwaitedSplits.Set(path, {language, std::move(groups)});
}

/// `report` is given the message of a failure.
template <class Args, class Report>
std::string FormatOrReport(std::string_view key, const Args& args, Report report) {
    try {
        // A bad placeholder or argument must not break the caller: the failure is reported and the
        // key is shown in place of the text.
        return Base::FormatList(LocalizationMgr::Get(key), args);
    } catch (const Base::Exception& error) {
        report(error.Message());
        return std::string(key);
    }
}

void ReportListFailure(std::string_view key, size_t count, const std::string& message) {
    D::Error("Locale format failed, key: {0}, args length: {1}, message: {2}", key, count, message);
}

} // namespace

// Chooses the language but reads no language file; the first lookup does that. The path is checked
// before any state changes, so a throw leaves the earlier settings as they were.
void LocalizationMgr::Init(std::string_view assetPath, std::string_view forceLanguage) {
    if (assetPath.empty()) {
        throw Base::Exception("Asset path is empty");
    }
    GetState().AssetPath = assetPath;
    SetShowLocaleKey(Engine::Preferences::GetInt(ShowKeysPrefKey) != 0);
    // A forced language wins over the stored one and is not stored itself. Without either,
    // SystemLanguage() supplies the code, and SetCurrentLanguage validates whichever was chosen.
    SetCurrentLanguage(forceLanguage.empty() ? Engine::Preferences::GetString(LocaleSettingPrefKey, SystemLanguage())
                                             : std::string(forceLanguage));
    SetInitialized(true);
}

void LocalizationMgr::Forget() {
    State& state = GetState();
    // The map is emptied before the tables are disposed, so that no search in it can find a closed
    // one.
    for (const auto& [code, table] : std::exchange(state.Tables, {})) {
        table->Dispose();
    }
    if (!state.AwaitedSplits.empty()) {
        ResourceManagement::StreamingManager::OnGroupRetrieveCompleted.Remove(&OnGroupRetrieved);
    }
    // Also brings back the fallback language and the default path and drops the locator, so Init
    // has to run before the texts are used as before. Waiters are gone too, and callbacks that
    // still arrive find nothing to run.
    state = State{};
    LocalizationParse::Forget();
    TimeFormatCachePool::Clear();
}

bool LocalizationMgr::Initialized() noexcept {
    return GetState().Initialized;
}

void LocalizationMgr::SetInitialized(bool initialized) noexcept {
    GetState().Initialized = initialized;
}

bool LocalizationMgr::ShowLocaleKey() noexcept {
    return GetState().ShowLocaleKey;
}

void LocalizationMgr::SetShowLocaleKey(bool show) noexcept {
    GetState().ShowLocaleKey = show;
}

const std::string& LocalizationMgr::CurrentLanguage() noexcept {
    return GetState().Language;
}

void LocalizationMgr::SetCurrentLanguage(std::string_view language) {
    GetState().Language = ValidateLanguage(language);
    // The pointer belongs to the previous language; the next GetView looks up the table for the
    // new one.
    GetState().CurrentTable = nullptr;
}

// Switches the language for good: it is stored, and the tables of other languages are released.
// SetCurrentLanguage alone does neither.
void LocalizationMgr::SetLocalizationLanguage(std::string_view language) {
    SetCurrentLanguage(language);
    // Cached countdowns still carry the words of the previous language.
    TimeFormatCachePool::Clear();
    // Walks a copy, because ReleaseLanguage removes entries from the map itself.
    for (const auto tables = GetState().Tables; const auto& [code, table] : tables) {
        if (code != CurrentLanguage()) {
            ReleaseLanguage(code);
        }
    }
    // Last, so that a full disk cannot leave the switch half done.
    Engine::Preferences::SetString(LocaleSettingPrefKey, CurrentLanguage());
    Engine::Preferences::Save();
}

// Ignores case, so "EN" gives "en". An unknown or empty code becomes the fallback language instead
// of an error.
std::string LocalizationMgr::ValidateLanguage(std::string_view language) {
    const auto known = std::ranges::find(Languages, Base::ToLower(language));
    return std::string(known != Languages.end() ? *known : FallbackLanguage);
}

std::string LocalizationMgr::GetSystemLanguage() {
    for (const auto& [device, code] : DeviceLanguages) {
        if (device == Engine::Application::Language()) {
            return std::string(code);
        }
    }
    return std::string(FallbackLanguage);
}

int LocalizationMgr::LanguageID() noexcept {
    return GetState().LanguageID;
}

// Only stores the number. The language that lookups use is changed by SetCurrentLanguage.
void LocalizationMgr::SetLanguageID(int index) noexcept {
    GetState().LanguageID = index;
}

std::string LocalizationMgr::Language() {
    // A negative number turns into a huge index here, so the one comparison below covers both ends
    // of the range.
    const auto index = static_cast<size_t>(LanguageID());
    return index < Languages.size() ? Base::ToUpper(Languages[index]) : std::string();
}

// The result may be the key itself, when the text is absent or empty or when keys are to be shown.
// The view then lives only as long as the caller's own string, so it must not be kept longer than
// that.
std::string_view LocalizationMgr::GetView(std::string_view key) {
    State& state = GetState();
    if (key.empty()) {
        return key;
    }
    AddRefetchedSplits();
    if (!state.CurrentTable) {
        // A raw pointer is enough, because Tables holds the table until ReleaseLanguage or Forget,
        // and both reset the pointer. If loading failed it stays null, and the next lookup tries
        // again.
        state.CurrentTable = GetLanguageTable().get();
    }
    std::string_view text;
    const bool found = state.CurrentTable && state.CurrentTable->TryGetValue(key, text);
    return found && !text.empty() && !state.ShowLocaleKey ? text : key;
}

std::string LocalizationMgr::Parse(std::string_view src, std::string_view language) {
    // A key is looked up whole, prefix included, and in the current language; `language` matters
    // only for the other texts, which go to the parser.
    return src.starts_with(LocalKeyPrefix) ? Get(src) : LocalizationParse::InitParseLanguage(language)(src);
}

std::string LocalizationMgr::FormatEach(std::string_view key, std::span<const Base::FormatArg> args) {
    // One or two arguments are written out in the log; for none or more than two only their number
    // is given.
    return FormatOrReport(key, args, [&](const std::string& message) {
        if (args.size() == 1) {
            D::Error("Locale format failed, key: {0}, arg: {1}, message: {2}", key, args[0].ToText({}), message);
        } else if (args.size() == 2) {
            D::Error("Locale format failed, key: {0}, arg0: {1}, arg1: {2}, message: {3}", key, args[0].ToText({}),
                     args[1].ToText({}), message);
        } else {
            ReportListFailure(key, args.size(), message);
        }
    });
}

std::string LocalizationMgr::Format(std::string_view key, const Base::ValueList& args) {
    return FormatOrReport(key, args, [&](const std::string& message) { ReportListFailure(key, args.size(), message); });
}

std::string LocalizationMgr::FormatWithStringArray(std::string_view key, const std::vector<std::string>& args) {
    return FormatOrReport(key, Base::ValueList(args.begin(), args.end()), [&](const std::string& message) {
        D::Error("Failed format. key:{0}, args.Length = {1}. {2}", key, args.size(), message);
    });
}

// False means that nothing is being fetched and `again` will not be called. True means that
// `again` is kept until the main file and the splits of the current language are back, unless the
// same owner asks again first.
bool LocalizationMgr::OnceTextsAreBack(AssetOwner owner, std::function<void()> again) {
    const std::string language = CurrentLanguage();
    std::vector<std::string> paths = SplitFilesOf(language);
    paths.insert(paths.begin(), LocateLanguageAsset(language));
    if (!ResourceMgr::RefetchingFor(paths)) {
        return false;
    }
    State& state = GetState();
    // Besides the owner's earlier request, this clears out waiters whose owner no longer exists.
    std::erase_if(state.TextsWaiters,
                  [&](const TextsWaiter& waiter) { return !waiter.Owner || waiter.Owner.IsSame(owner); });
    const uint64_t id = ++state.LastTextsWaiter;
    // Takes a copy of the owner, which is moved away in the next statement.
    state.TextsWaiters.push_back({owner, id});
    ResourceMgr::RunOnceRefetched(std::move(owner), paths, [id, paths, again = std::move(again)] {
        State& state = GetState();
        // Searched by number, because other requests may have changed the list since this one was
        // entered.
        const auto waiter =
            std::ranges::find_if(state.TextsWaiters, [&](const TextsWaiter& waiting) { return waiting.Id == id; });
        if (waiter == state.TextsWaiters.end()) {
            // Its owner asked again since, or the texts were forgotten: nothing runs for this one.
            return true;
        }
        // Asking for the table does the work: it loads the language if needed and adds the splits
        // that are back. Only then does it show whether one still waits.
        const bool back = GetLanguageTable() != nullptr && !AwaitsRefetchedSplit(CurrentLanguage());
        if (!back && ResourceMgr::RefetchingFor(paths)) {
            // Reading them found another copy damaged: the owner is told once that one is back too.
            return false;
        }
        // Removed before the call, so that `again` may itself ask to wait and have its new entry
        // kept.
        state.TextsWaiters.erase(waiter);
        again();
        return back;
    }).Forget();
    return true;
}

bool LocalizationMgr::HasKey(std::string_view key, int language) {
    // Number 0 and numbers out of range ask the current language, by way of the empty code.
    const bool isOther = language >= 1 && language < std::ssize(Languages);
    return HasKeyByStrIndex(key, isOther ? Languages[static_cast<size_t>(language)] : std::string_view());
}

bool LocalizationMgr::HasKeyByStrIndex(std::string_view key, std::string_view language) {
    const Table table = GetLanguageTable(language);
    std::string_view text;
    // A key stored with an empty text counts as present here, although GetView shows the key for
    // it. Asking about another language loads its table, which then stays until it is released.
    return table && table->TryGetValue(key, text);
}

// The tag is for Arabic only; other languages get an empty string, so callers can insert the
// result without a test.
std::string LocalizationMgr::Cut() {
    return std::string(IsArabic() ? TagDef::Cut : std::string_view());
}

std::string LocalizationMgr::Clip() {
    return std::string(IsArabic() ? TagDef::Clip : std::string_view());
}

std::string LocalizationMgr::LTR(std::string_view str) {
    // An empty text stays empty in Arabic too, so a caller's test for emptiness still works on the
    // result.
    return IsArabic() && !str.empty() ? fmt::format("{}{}{}", TagDef::LtrS, str, TagDef::LtrE) : std::string(str);
}

std::string LocalizationMgr::Fix(std::string_view src) {
    return RTLSupport::Fix(src);
}

void LocalizationMgr::SetLanguageAssetLocator(AssetLocator locator) {
    // Applies to later loads; tables already in memory stay as they are.
    GetState().Locator = std::move(locator);
}

std::string LocalizationMgr::LocateLanguageAsset(const std::string& language) {
    // Works on a copy, so that the locator outlives its own call even if it sets another one.
    const AssetLocator locator = GetState().Locator;
    return locator ? locator(language) : DefaultAssetLocator(language);
}

std::string LocalizationMgr::DefaultAssetLocator(const std::string& language) {
    return LanguageFileIn(GetState().AssetPath, language);
}

// Returns the loaded table or loads it now, and null if that fails. The map does not record a
// failure, so each later call makes a new attempt.
LocalizationMgr::Table LocalizationMgr::GetLanguageTable(std::string_view language) {
    AddRefetchedSplits();
    const std::string code = OrCurrent(language);
    if (const Table* loaded = GetState().Tables.Find(code)) {
        return *loaded;
    }
    Table table;
    try {
        table = LoadLanguage(code);
    } catch (const Base::Exception& error) {
        // Such as a lookup before the engine's asset types are registered: the caller shows the key, and a later
        // lookup tries again.
        D::Error("Failed to load the texts of language {0}: {1}", code, error.Message());
    }
    if (!table) {
        return nullptr;
    }
    // A listener to the load may have asked for a text itself; the table it was given stays.
    GetState().Tables.TryAdd(code, table);
    // Reads the entry back instead of returning the new table, so that all callers share the one
    // that was stored first.
    return GetState().Tables.At(code);
}

LocalizationMgr::Table LocalizationMgr::LoadLanguage(const std::string& language) {
    // The main file decides: without it there is no table for the splits to join, and they are not
    // tried.
    Table table = LoadLanguage(ResourceMgr::LoadTextUnmanagedStream(LocateLanguageAsset(language)));
    if (!table) {
        return table;
    }
    for (const std::string& path : SplitFilesOf(language)) {
        // A copy found damaged is no longer cached while it is fetched again.
        if (ResourceMgr::RefetchingFor({path}) || ResourceMgr::Exists(path, true)) {
            // The table is passed along because it is not in Tables yet. Without it AddLanguage
            // would ask GetLanguageTable, which would start loading the same language again.
            AddLanguage(language, path, table);
        } else {
            AwaitSplit(language, path);
        }
    }
    return table;
}

LocalizationMgr::Table LocalizationMgr::LoadLanguage(std::unique_ptr<Base::Stream> stream) {
    return BinaryLocalizationTable::Load(std::move(stream));
}

// Adds a file to a language as a patch, which is asked before the main file. Without a `table` the
// language's own is used, and loaded if need be. A file that cannot be read and is not being
// fetched again is passed over.
void LocalizationMgr::AddLanguage(std::string_view language, const std::string& languageFilePath, Table table) {
    if (!table) {
        table = GetLanguageTable(language);
    }
    if (!table) {
        return;
    }
    // A read while the copy of the file's bundle is fetched again fails at once, and so may this one by finding it
    // damaged: the file joins once the copy is back.
    if (ResourceMgr::RefetchingFor({languageFilePath})) {
        AwaitRefetchedSplit(std::string(language), languageFilePath, table);
    } else if (Table patch = LoadLanguage(ResourceMgr::LoadTextUnmanagedStream(languageFilePath))) {
        // The path is the patch's name, so adding the same file again replaces and disposes the
        // earlier patch.
        table->AddLocalization(languageFilePath, std::move(patch));
    } else if (ResourceMgr::RefetchingFor({languageFilePath})) {
        // Asked a second time, because the failed read may itself have started the fetch.
        AwaitRefetchedSplit(std::string(language), languageFilePath, table);
    }
}

void LocalizationMgr::ReleaseLanguage(std::string_view language) {
    State& state = GetState();
    const std::string code = OrCurrent(language);
    if (const Table* loaded = state.Tables.Find(code)) {
        // Holds its own reference, since `loaded` points into the map and ends with the entry.
        const Table table = *loaded;
        // Cleared even when another language is released; the next lookup then simply finds the
        // current table again.
        state.CurrentTable = nullptr;
        state.Tables.Remove(code);
        // Splits that wait for this table have nothing left to join. Those of other tables keep
        // waiting.
        std::erase_if(state.RefetchedSplits, [&](const RefetchedSplit& split) { return split.Table.lock() == table; });
        // Comes last, once neither the map nor CurrentTable leads to the table any more.
        table->Dispose();
    }
}

} // namespace KVN::Localization
