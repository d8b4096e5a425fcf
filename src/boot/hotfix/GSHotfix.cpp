#include "boot/hotfix/GSHotfix.h"

#include "app/code/HotFixMgr.h"
#include "app/code/HotUpdateConfig.h"
#include "app/device/PlatformUtil.h"
#include "app/values/Version.h"
#include "base/ErrorText.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/io/Path.h"
#include "base/text/Strings.h"
#include "boot/Hooks.h"
#include "boot/ProcessState.h"
#include "boot/Report.h"
#include "boot/application/AppInfos.h"
#include "boot/application/GameApp.h"
#include "boot/controller/GameBoot.h"
#include "boot/controller/GameBootConfig.h"
#include "boot/controller/ResourceStage.h"
#include "boot/screens/CommonMsgUIProxy.h"
#include "content/cache/CacheWatcher.h"
#include "content/download/DownloadUtil.h"
#include "content/manifest/BundleSourceMgr.h"
#include "content/streaming/StreamingManager.h"
#include "platform/code/CodeLoader.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/Waits.h"
#include "platform/engine/assets/BundleCache.h"
#include "resources/assets/AssetManager.h"
#include "resources/bundles/Bundle.h"
#include "resources/bundles/BundleManager.h"
#include "resources/bundles/BundleUtility.h"
#include "resources/facade/ResourceMgr.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace KVN::GameState {
namespace {

using namespace ResourceManagement;
using Base::Task;
using Boot::Record;
using Engine::Log;
using Engine::Time;
using HotFix::HotFixMgr;

/// Modules that clients older than the given version never load.
constexpr std::pair<std::string_view, std::string_view> FirstClientVersions[] = {
    {"TroopImp.Ecs", "0.80.0"}, {"NYX.HotUpdate", "0.69.0"}, {"Q9.NativeAudio", "0.88.1"}};
/// Older clients read a module's legacy file, where there is one.
constexpr std::string_view FirstClientWithoutLegacyFiles = "0.78.1";

struct CodeState {
    /// The asset path of the module file that was read last.
    std::string CurrentLoadingAssembly;
    /// Whether the device refused to read or keep the copy of the module read last, for another reason than room.
    bool CopyRefused = false;
    /// Whether the game code has been loaded in this run.
    bool Loaded = false;
    bool LoadPdb = false;
    /// The states whose deferred modules still wait for their groups, each as it listens to the streaming manager.
    std::vector<Base::Delegate<void(const std::string&)>> AwaitingGroups;
};

CodeState& Code() {
    static Base::Renewable<CodeState> s_State(Boot::ProcessStates());
    return *s_State;
}

void StopListening(const Base::Delegate<void(const std::string&)>& listener) {
    StreamingManager::OnGroupRetrieveCompleted.Remove(listener);
    std::erase(Code().AwaitingGroups, listener);
}

std::string& CurrentLoadingAssembly() {
    return Code().CurrentLoadingAssembly;
}

bool IsClientOlderThan(std::string_view version) {
    return Version(AppInfos::ClientVersion().ToString()) < version;
}

std::string GetAssemblyPathSafe(const std::string& name) {
    return BundleUtility::JoinUrl(HotUpdateConfig::Current().BundlePath, name + ".dll.bytes");
}

bool IsInstalled(const std::string& group) {
    return !group.empty() &&
           (group == "Main" || std::ranges::count(GameBootConfig::Current().InstalledAssemblyGroups, group) > 0 ||
            StreamingManager::IsGroupReady(group));
}

/// For a module that is deferred, the groups that bring it; with none it is never loaded.
std::optional<std::vector<std::string>> AwaitedGroups(const std::string& name) {
    for (const auto& [module, firstVersion] : FirstClientVersions) {
        if (module == name && IsClientOlderThan(firstVersion)) {
            return std::vector<std::string>();
        }
    }
    std::vector<std::string> groups = BundleManager::GetBundleGroups(GetAssemblyPathSafe(name));
    return std::ranges::any_of(groups, IsInstalled) ? std::nullopt : std::optional(std::move(groups));
}

std::optional<Base::Bytes> LoadAssemblyBytes(std::string path) {
    if (IsClientOlderThan(FirstClientWithoutLegacyFiles)) {
        const std::string legacy =
            Base::Path::DirectoryName(path) + "/" + Base::Path::FileNameWithoutExtension(path) + ".NYX.Legacy.bytes";
        if (ResourceMgr::Exists(legacy)) {
            Log::Info("Redirect NYX assembly file to: " + legacy);
            path = legacy;
        }
    }
    CurrentLoadingAssembly() = path;
    // A debug run also asks for each module's symbols, which are optional, and the loader names a missing module
    // itself: neither is the resource manager's error to log.
    if (!ResourceMgr::Exists(path)) {
        return std::nullopt;
    }
    Base::Bytes bytes;
    try {
        bytes = ResourceMgr::LoadTextBytesFromCache(path);
    } catch (const Base::IOException&) {
        // Nothing of the module is parsed here: what failed is the device, reading or keeping its extracted copy.
        Code().CopyRefused = true;
        throw;
    }
    return bytes.empty() ? std::nullopt : std::optional(std::move(bytes));
}

void DeleteAssemblyCache(const std::string& path) {
    const auto bundle = BundleManager::GetBundleData(path);
    if (!bundle) {
        Record("Assembly bundle data not found: " + path);
        return;
    }
    BundleManager::UnloadAssetBundle(bundle->bundleName);
    // As every other removal of a cache entry: the index forgets it, and a folder the client may not empty is mended.
    CacheWatcher::RemoveCached(bundle->bundleHash);
    Engine::BundleCache::RemoveEntry(DownloadUtil::GetCacheFolder({}, bundle->bundleHash));
    Base::File::Delete(ResourceMgr::GetExtractPath(path));
}

void DeleteAllAssembliesCache() {
    for (const std::string& name : HotFixMgr::HotupdateDllNames()) {
        try {
            DeleteAssemblyCache(GetAssemblyPathSafe(name));
        } catch (...) {
            Record("Delete assembly failed: " + Base::Describe(std::current_exception()));
        }
    }
}

/// A player's file that stands in for a module and failed would otherwise fail every start.
void DeleteOverride(const std::string& file) {
    Base::File::Delete(file);
    const std::string symbols = Base::Replace(file, ".dll.bytes", ".dll.pdb.bytes");
    if (symbols != file) {
        Base::File::Delete(symbols);
    }
}

/// Whether something stands at the path, whatever it is, or a folder on the way to it cannot be entered.
bool TakesThePlace(const std::string& path) {
    struct stat status{};
    return lstat(path.c_str(), &status) == 0 || errno != ENOENT;
}

/// Removes whatever stands at a copy's path, or in place of a folder on the way to it, first giving the owner back the
/// rights that it needs there.
void RemoveCopy(const std::string& path) {
    Base::Directory::ClearWayDownTo(ResourceMgr::ExtractDirectory(), path);
    Base::Directory::MendRights(path);
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) {
        Base::ThrowFileError(error.value(), path);
    }
}

/// Deletes the modules' copies in the extract folder, when what failed to load was one of them, or stood in its place,
/// so that the next read takes each from its bundle, which the bundle's checksum vouches for. Says whether it did.
bool DropExtractedCopies() {
    const std::string failed = CurrentLoadingAssembly();
    try {
        if (!HotFixMgr::LastOverrideFile().empty() || failed.empty() ||
            !TakesThePlace(ResourceMgr::GetExtractPath(failed))) {
            return false;
        }
        Log::Warning("GSHotFix: the extracted copy of " + failed +
                     " failed to load; it is taken again from its bundle");
        RemoveCopy(ResourceMgr::GetExtractPath(failed));
        for (const std::string& name : HotFixMgr::HotupdateDllNames()) {
            const std::string module = GetAssemblyPathSafe(name);
            for (const std::string& path : {module, Base::Replace(module, ".dll.bytes", ".dll.pdb.bytes")}) {
                RemoveCopy(ResourceMgr::GetExtractPath(path));
            }
        }
        return true;
    } catch (const Base::Exception& error) {
        Record("Delete extracted assembly failed: " + std::string(error.what()));
        return false;
    }
}

template <class Exception>
bool IsA(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception&) {
        return true;
    } catch (...) {
        return false;
    }
}

/// Whether the module that failed lost its bundle as it was read: the module is not at fault, and nothing of the
/// others need go.
bool LostItsBundle() {
    const std::string path = CurrentLoadingAssembly();
    return !path.empty() && HotFixMgr::LastOverrideFile().empty() && BundleManager::LostBundleOf(path);
}

/// As for a window or a table whose bundle the load dropped: the network box, or the out-of-space or storage box when
/// the device refused the copy, whose retry starts the game again, and the update then fetches the bundle.
void OnBundleUnfetched(const std::exception_ptr& error) {
    Log::Error(Base::TextOf(error).Message);
    const std::string path = CurrentLoadingAssembly();
    const std::string message =
        "The game code " + path + " did not load: its bundle can be neither read nor fetched again";
    Log::Error(message);
    Record(message);
    Boot::TellOfContentFailure(Bundle::WhyLostFor(path), message, &PlatformUtil::RestartGame);
}

/// A copy of a module that the device refused again, for another reason than room (an I/O error, a file system gone
/// read-only): neither the module nor its bundle is at fault, so nothing of the code is deleted. The storage box tells
/// the player, and its retry starts the game again, which extracts the modules once more from the bundles it keeps.
void OnCopyRefused(const std::exception_ptr& error) {
    const std::string message =
        "The game code " + CurrentLoadingAssembly() + " could not be extracted: " + Base::TextOf(error).Message;
    Log::Error(message);
    Record(message);
    Boot::TellOfContentFailure(ErrorCode::IOException, message, &PlatformUtil::RestartGame);
}

/// Leaves the next start nothing of the modules, so that it fetches them afresh. What went wrong is said first: a
/// module that threw as it started is named with what it threw, before the file and its bundle.
void OnLoadAssemblyFailed(const std::exception_ptr& error) {
    constexpr const char* BoxText = "Load assembly failed";
    Log::Error(Base::TextOf(error).Message);
    try {
        const std::string overrideFile = HotFixMgr::LastOverrideFile();
        const std::string path = overrideFile.empty() ? CurrentLoadingAssembly() : overrideFile;
        const auto bundle = overrideFile.empty() ? BundleManager::GetBundleData(path) : nullptr;
        const std::string message =
            "GSHotFix load assembly failed: " + path + ", hash = " + (bundle ? bundle->bundleHash : "") + ".";
        Log::Error(message);
        Record(message);
        if (!overrideFile.empty()) {
            DeleteOverride(overrideFile);
        }
        DeleteAllAssembliesCache();
        // With a save of it that the disk held, or that would bring it back.
        Base::KeptFile::Delete(BundleSourceMgr::GetCachedSourceManifestPath());
    } catch (...) {
        Record("OnLoadAssemblyFailed exception: " + Base::Describe(std::current_exception()));
    }
    // The box says what the player can do; the stop line, what went wrong.
    Boot::ReportStop(Base::Format("{0}: {1}", BoxText, Base::TextOf(error).Message));
    ::UI::CommonMsgUIProxy::ShowInternalErrorMessage(&PlatformUtil::RestartGame, BoxText);
}

} // namespace

bool GSHotfix::LoadPdb() {
    return Code().LoadPdb;
}

void GSHotfix::SetLoadPdb(bool load) {
    Code().LoadPdb = load;
}

void GSHotfix::StopAwaitingGroups() {
    for (const auto& listener : std::vector(Code().AwaitingGroups)) {
        StopListening(listener);
    }
}

Task<> GSHotfix::Prepare() {
    SetPrepared(true);
    co_await GSBase::Prepare();
}

Task<> GSHotfix::Enter() {
    if (!Code().Loaded && co_await HotFixImp()) {
        Code().Loaded = true;
    }
    if (!Code().Loaded) {
        Record("GSHotfix Skip ResolveGameState");
    } else {
        EnterGame();
    }
    co_await GSBase::Enter();
}

void GSHotfix::EnterGame() {
    Boot::ReportStage("Entering the game");
    if (const auto boot = GameBoot::Instance()) {
        boot->TellOfContentThatDidNotLoad();
    }
    try {
        GameApp::I().ResolveGameState(shared_from_this());
    } catch (const std::exception& error) {
        // Whatever kept the game code away (services that name no content, content that holds no game), the player
        // is told why rather than left on the loading screen, and the box starts the game again.
        const std::string why = GameApp::I().HasGame()
                                    ? std::string(error.what())
                                    : "There is no game code to enter: no content that the services name holds it";
        Boot::ReportStop(why);
        ::UI::CommonMsgUIProxy::ShowInternalErrorMessage(&PlatformUtil::RestartGame, why);
        throw;
    }
}

Task<bool> GSHotfix::HotFixImp() {
    try {
        Log::Info(Base::Format("GsHotfixStart:{0}s.", Time::RealTime()));
        Record("GSHotFix Start. Await HotResourcesTask.");
        const bool hasResources = co_await WaitForHotResourcesFinished();
        HotUpdateConfig::Reload();
        Record(Base::Format("GSHotFix HotResourcesTask End {0}.", hasResources));
        if (!hasResources) {
            Record("GSHotFix HotResourcesTask End false.");
            co_return false;
        }
        Boot::ReportStage("Loading the game code");
        const int64_t start = Time::RealMilliseconds();
        Record("GSHotFix HotFixMgr Initialize.");
        co_await InitializeHotfixMgrFromCache();
        Record("GSHotFix HotFixMgr Initialize End.");
        if (const auto evaluator = Boot::Hooks::EvaluationService; evaluator && evaluator->Initialized()) {
            Engine::LogExceptions([&] { evaluator->WithReferences(Reflect::Modules()); });
        }
        KVN_LOG("HotFix Initialize cost: {0}ms", Time::RealMilliseconds() - start);
        co_return true;
    } catch (...) {
        Log::Error("HotFixImp Error: " + Base::Describe(std::current_exception()));
        Record("GSHotFix Error. " + Base::TextOf(std::current_exception()).Message + ".");
        co_return false;
    }
}

Task<bool> GSHotfix::WaitForHotResourcesFinished() {
    while (m_HotResourcesTask && !m_HotResourcesTask->IsCompleted()) {
        co_await Engine::NextFrame();
    }
    co_return !m_HotResourcesTask || !m_HotResourcesTask->Error();
}

Task<> GSHotfix::InitializeHotfixMgrFromCache() {
    GameBootConfig::Reload();
    m_HotFixMgrInitialized = false;
    CollectDynamicAssemblies();
    if (!m_DynamicLoadAssemblies.empty()) {
        StreamingManager::OnGroupRetrieveCompleted.AddOnce(GroupListener());
        Code().AwaitingGroups.push_back(GroupListener());
    }
    const auto isDue = [this](const std::string& name) { return !m_DynamicLoadAssemblies.Contains(name); };
    std::exception_ptr failure;
    // A damaged copy in the extract folder is no reason to drop a whole bundle: the modules are read once more from
    // their bundles. A module that was loaded before the failure stays loaded, and no entry point has run yet.
    for (int attempt = 0; attempt < 2; ++attempt) {
        failure = nullptr;
        Code().CopyRefused = false;
        try {
            co_await HotFixMgr::Initialize(&LoadAssemblyBytes, true, isDue, AppInfos::IsDebug || LoadPdb());
        } catch (...) {
            failure = std::current_exception();
        }
        // A copy that did not fit says nothing of its bundle, which stays: once the player has freed space, the same
        // bundle is read again.
        if (failure && HResult::ToErrorCode(failure) == ErrorCode::DiskFull) {
            Log::Error("GSHotFix: the game code could not be extracted: " + Base::TextOf(failure).Message);
            co_await Boot::AwaitFreedSpace();
            attempt = -1;
            continue;
        }
        // A bundle that the read found damaged is being fetched again: the boot waits for that behind the loading
        // screen, and reads the code once more from the new copy.
        if (failure && attempt == 0 && LostItsBundle()) {
            const std::string bundle = BundleManager::GetBundleData(CurrentLoadingAssembly())->bundleName;
            co_await Bundle::Refetched(bundle, m_Cancel);
            if (!LostItsBundle()) {
                AssetManager::RemoveBundleAssets(bundle);
                BundleManager::UnloadAssetBundle(bundle);
                continue;
            }
        }
        // A module that threw as it started would throw again from any copy. A copy whose write the device refused
        // leaves nothing in its place, and is written once more.
        if (!failure || attempt > 0 || IsA<Engine::ModuleStartException>(failure) ||
            !(DropExtractedCopies() || IsA<Base::IOException>(failure))) {
            break;
        }
    }
    if (failure) {
        m_DynamicLoadAssemblies = {};
        StopListening(GroupListener());
        if (LostItsBundle()) {
            OnBundleUnfetched(failure);
        } else if (Code().CopyRefused && HotFixMgr::LastOverrideFile().empty() && IsA<Base::IOException>(failure)) {
            OnCopyRefused(failure);
        } else {
            OnLoadAssemblyFailed(failure);
        }
        std::rethrow_exception(failure);
    }
    m_HotFixMgrInitialized = true;
}

void GSHotfix::CollectDynamicAssemblies() {
    m_DynamicLoadAssemblies = {};
    for (const std::string& name : HotFixMgr::HotupdateDllNames()) {
        if (auto groups = AwaitedGroups(name)) {
            KVN_LOG("Add Dynamic Assembly: " + name);
            m_DynamicLoadAssemblies[name] = std::move(*groups);
        }
    }
}

Base::Delegate<void(const std::string&)> GSHotfix::GroupListener() {
    return {this,
            [this, keep = shared_from_this()](const std::string& g) { OnGroupRetrieveCompleted(g, keep).Forget(); }};
}

Task<> GSHotfix::OnGroupRetrieveCompleted(std::string group, std::shared_ptr<GSBase> /*keepAlive*/) {
    // Never inside the streaming manager's event, and never before the first modules have run their entry points.
    co_await Engine::WaitUntil([this] { return m_HotFixMgrInitialized || m_DynamicLoadAssemblies.empty(); });
    KVN_LOG("[GSHotfix] OnGroupRetrieveCompleted: '{0}'", group);
    for (const auto& [name, groups] : decltype(m_DynamicLoadAssemblies)(m_DynamicLoadAssemblies)) {
        if (std::ranges::count(groups, group) > 0) {
            LoadDynamicAssembly(name, group);
        }
    }
    if (m_DynamicLoadAssemblies.empty()) {
        StopListening(GroupListener());
    }
}

void GSHotfix::LoadDynamicAssembly(const std::string& name, const std::string& group) {
    KVN_LOG_IN("OnGroupRetrieveCompleted", "Load Dynamic Assembly: {0}, group = {1}", name, group);
    bool loaded = false;
    Engine::LogExceptions([&] { loaded = HotFixMgr::Load(name, true, false); });
    if (loaded) {
        m_DynamicLoadAssemblies.Remove(name);
    } else {
        D::Error("Load Dynamic Assembly failed: {0}, group = {1}", name, group);
    }
}

} // namespace KVN::GameState
