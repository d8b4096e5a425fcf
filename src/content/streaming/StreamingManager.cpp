/*
 * Decides which groups may download now and drives them through their Retrieve, suspend and cancel
 * calls. A request either starts at once on the Immediate list, pushing background runs back, or
 * enters Waiting until Schedule, registered as a per-second update, finds a slot for it on the
 * Background list. The shared State behind Streaming() holds these lists by group name, and the
 * listeners that the run callbacks reach. Init has to come first: it resets the state, settles the
 * groups a frame later, restores saved tasks and applies the settings. Callbacks can call back in
 * here, so the lists are changed before a group is started.
 */
#include "content/streaming/StreamingManager.h"

#include "base/ScopeExit.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "content/ProcessState.h"
#include "content/cache/CacheWatcher.h"
#include "content/manifest/BundleManifest.h"
#include "content/manifest/BundleSourceMgr.h"
#include "content/streaming/StreamingSettings.h"
#include "core/update/FrameUpdateRegistry.h"
#include "platform/engine/KeptWrites.h"
#include "platform/engine/Waits.h"
#include "resources/bundles/BundleManager.h"

#include <algorithm>
#include <array>

namespace KVN::ResourceManagement {
namespace {

using Engine::Reachability;
using Group = std::shared_ptr<StreamingGroup>;
using Listener = StreamingManager::GroupRetrieveListener;
using Names = std::vector<std::string>;

constexpr const char* SchedulerKey = "StreamingManager";

/// Callbacks may change any of these, so every walk is over a copy.
struct State {
    int RetrieveMax = 4;
    bool GroupsInit = false;
    Reachability CurrentNetwork = Reachability::None;
    StreamingManager::GroupMap Groups;
    Base::OrderedMap<std::string, RetrieveTiming> Waiting;
    Names Background;
    Names Immediate;
    Base::StringMap<Base::OrderedMap<ListenerKey, Listener, ListenerKey::Hash>> Listeners;
};

State& Streaming() noexcept {
    static Base::Renewable<State> s_State(Content::ProcessStates());
    return *s_State;
}

bool Holds(const Names& names, const std::string& name) {
    return std::ranges::find(names, name) != names.end();
}

Group FindGroup(const std::string& name) {
    const Group* group = Streaming().Groups.Find(name);
    return group ? *group : nullptr;
}

// Names without a group are skipped. The result owns its groups, so they live on if a callback
// drops them or changes the list during the walk.
std::vector<Group> GroupsOf(const Names& names) {
    std::vector<Group> groups;
    for (const std::string& name : names) {
        if (Group group = FindGroup(name)) {
            groups.push_back(std::move(group));
        }
    }
    return groups;
}

StreamingGroup& GetOrCreateGroup(const std::string& name) {
    Group& group = Streaming().Groups[name];
    if (!group) {
        group = std::make_shared<StreamingGroup>(name, 0);
    }
    return *group;
}

// The member pointer picks which of the three callbacks to call. They are copied first, so a
// callback may unregister itself or others; the ones already copied are still called in this
// round.
template <class Callback, class... Args>
void CallListeners(const std::string& name, Callback Listener::* callback, const Args&... args) {
    const auto table = Streaming().Listeners.find(name);
    if (table == Streaming().Listeners.end()) {
        return;
    }
    std::vector<Callback> callbacks;
    for (const auto& [key, listener] : table->second) {
        if (listener.*callback) {
            callbacks.push_back(listener.*callback);
        }
    }
    for (const Callback& call : callbacks) {
        call(args...);
    }
}

void OnGroupDownloadCompleted(const std::string& name) {
    StreamingManager::OnGroupRetrieveCompleted.Raise(name);
    CallListeners(name, &Listener::onComplete);
}

// The result is taken by value: it comes from the group, and a listener may start a new run that
// overwrites it there.
void OnGroupDownloadError(const std::string& name, RetrieveResult result) {
    StreamingManager::OnDownloadException.Raise(name, result);
    CallListeners(name, &Listener::onError, result);
}

void LeaveRetrieving(const std::string& name) {
    std::erase(Streaming().Background, name);
    std::erase(Streaming().Immediate, name);
}

/// False for a group that a new Init has dropped: its late callbacks would reach the listeners of a namesake.
bool IsCurrent(const StreamingGroup& group) {
    return FindGroup(group.Name()).get() == &group;
}

/// Frees the group's place after its last callback, even one that throws, unless that has started it again.
auto LeaveAfterwards(const StreamingGroup& group) {
    return Base::ScopeExit([&group] {
        if (!group.IsRetrieving() && IsCurrent(group)) {
            LeaveRetrieving(group.Name());
        }
    });
}

// The callbacks belong to a run, and a run keeps its group alive.
void StartGroup(StreamingGroup& group, RetrieveTiming timing) {
    group.Retrieve(
        timing, group.Priority(),
        [&group](float downloaded, float total) {
            if (IsCurrent(group)) {
                CallListeners(group.Name(), &Listener::onProgress, downloaded, total);
            }
        },
        [&group] {
            if (!IsCurrent(group)) {
                return;
            }
            const auto leave = LeaveAfterwards(group);
            // A run that gave way after its last transfer still completes, and must not be announced again.
            Streaming().Waiting.Remove(group.Name());
            OnGroupDownloadCompleted(group.Name());
        },
        [&group] {
            if (!IsCurrent(group)) {
                return;
            }
            // Waiting is left alone here. A group that gave way can report UserCancel while its
            // new entry there is what will start it again.
            const auto leave = LeaveAfterwards(group);
            OnGroupDownloadError(group.Name(), group.Result());
        });
}

// Giving way is a cancellation, not a pause: the group loses its slot and returns to Waiting with
// its timing, and UpdateWaitingGroups later begins a new run. Background is emptied before the
// walk, so callbacks see the slots as free.
void SuspendBackgroundRetrievingGroups() {
    for (const Group& group : GroupsOf(std::exchange(Streaming().Background, {}))) {
        // One that is only delivering its last callback has nothing left to wait for.
        if (group->IsRetrieving()) {
            group->CancelRetrieve();
            Streaming().Waiting.Set(group->Name(), group->GetRetrieveTiming());
        }
    }
}

// Turns down WifiAvailable on a carrier network and nothing else. With no network at all it says
// yes, since the run itself waits until there is one.
bool MayRun(RetrieveTiming timing, Reachability network) noexcept {
    return timing == RetrieveTiming::AnyTime || network != Reachability::Carrier;
}

void SuspendUnlessNetworkFits(StreamingGroup& group) {
    if (group.IsRetrieving() && !MayRun(group.GetRetrieveTiming(), StreamingManager::InternetReachability())) {
        group.SuspendRetrieve();
    }
}

// The name leaves Background before the background groups are told to give way; otherwise a group
// being promoted would cancel its own run.
void MakeImmediate(const std::string& name) {
    Streaming().Waiting.Remove(name);
    LeaveRetrieving(name);
    Streaming().Immediate.push_back(name);
    SuspendBackgroundRetrievingGroups();
}

// A running group is adjusted in place and not restarted. It can move up from Background to
// Immediate, but a Background request does not move an immediate group down.
void UpdateRunningGroup(StreamingGroup& group, RetrieveTiming timing, RetrieveType retrieveType) {
    const bool immediately = retrieveType == RetrieveType::Immediately;
    KVN_LOG_IN("RetrieveGroup", "Streaming group '{0}' is retrieving", group.Name());
    if (immediately && Holds(Streaming().Background, group.Name())) {
        KVN_LOG_IN("RetrieveGroup", "Switch Streaming group '{0}' to immediately retrieving.", group.Name());
        MakeImmediate(group.Name());
    }
    if (group.Status() == RetrieveStatus::Suspended) {
        KVN_LOG_IN("RetrieveGroup", "Streaming group '{0}' is suspended, resume it", group.Name());
        group.ResumeRetrieve(timing, 0);
        if (immediately) {
            SuspendBackgroundRetrievingGroups();
        }
    }
    group.SetRetrieveTiming(timing);
    SuspendUnlessNetworkFits(group);
}

// Without a network neither branch is taken: the status stays as it is, and the run waits by
// itself. AnyTime groups are not touched.
void ApplyNetworkRule(const Names& names, Reachability network) {
    for (const Group& group : GroupsOf(names)) {
        if (group->GetRetrieveTiming() != RetrieveTiming::WifiAvailable) {
            continue;
        }
        if (network == Reachability::LocalNetwork) {
            group->ResumeRetrieve();
        } else if (network == Reachability::Carrier) {
            group->SuspendRetrieve();
        }
    }
}

void CheckNetworkReachability() {
    const Reachability current = StreamingManager::InternetReachability();
    const Reachability previous = std::exchange(Streaming().CurrentNetwork, current);
    if (current != previous) {
        ApplyNetworkRule(Streaming().Immediate, current);
        ApplyNetworkRule(Streaming().Background, current);
        StreamingManager::OnNetworkReachabilityChanged.Raise(previous, current);
    }
}

// Lets the most urgent immediate groups run and holds the rest. Take priorities 1 and 5 running
// and 0 suspended: top is 1, so 5 is suspended and 0 is resumed if its timing fits; at the next
// pass top is 0 and 1 is held as well. Equal priorities run side by side.
void UpdateImmediateGroups() {
    const std::vector<Group> groups = GroupsOf(Streaming().Immediate);
    uint32_t top = UINT32_MAX;
    for (const Group& group : groups) {
        // Suspended groups do not count, so one that waits for Wi-Fi does not hold up the others.
        // If all are suspended, top stays at the maximum and those whose timing fits are resumed
        // together; the next pass sorts them out.
        if (group->Status() != RetrieveStatus::Suspended) {
            top = std::min(top, group->Priority());
        }
    }
    for (const Group& group : groups) {
        if (group->Priority() > top) {
            group->SuspendRetrieve();
        } else if (MayRun(group->GetRetrieveTiming(), Streaming().CurrentNetwork)) {
            group->ResumeRetrieve();
        }
    }
}

// With RetrieveMax at 4, a fifth group has to wait, and suspended groups count among the four. An
// immediate group blocks the background while it downloads, but not while it is suspended.
bool HasRoomInBackground() {
    const auto isDownloading = [](const Group& group) {
        return group->IsRetrieving() && group->Status() != RetrieveStatus::Suspended;
    };
    return std::ssize(Streaming().Background) < Streaming().RetrieveMax &&
           std::ranges::none_of(GroupsOf(Streaming().Immediate), isDownloading);
}

void StartInBackground(const std::string& name, RetrieveTiming timing) {
    const Group group = StreamingManager::GetGroup(name);
    if (!group || group->IsRetrieving()) {
        return;
    }
    // Its bundles can have arrived through another group while it waited; its listeners are still
    // owed the completion.
    if (group->IsReady()) {
        group->SetStatus(RetrieveStatus::Completed);
        OnGroupDownloadCompleted(name);
        return;
    }
    // Listed before the start: a run with nothing to fetch completes inside StartGroup and takes
    // the name off again, and in the other order the name would hold a slot for good.
    Streaming().Background.push_back(name);
    StartGroup(*group, timing);
}

void UpdateWaitingGroups() {
    State& state = Streaming();
    if (state.CurrentNetwork == Reachability::None) {
        return;
    }
    const auto waiting = state.Waiting;
    for (const auto& [name, timing] : waiting) {
        if (!HasRoomInBackground()) {
            return;
        }
        // An entry whose timing does not fit stays for a later pass. Remove returns false if a
        // callback has withdrawn the request since the copy was made, and then nothing is started.
        if (MayRun(timing, state.CurrentNetwork) && state.Waiting.Remove(name)) {
            StartInBackground(name, timing);
        }
    }
}

// The order matters: the network is read first because both later steps use CurrentNetwork, and
// immediate groups are settled before the waiting ones because HasRoomInBackground looks at their
// status.
void Schedule(float /*elapsed*/) {
    CheckNetworkReachability();
    UpdateImmediateGroups();
    UpdateWaitingGroups();
}

const StreamingSettings& CurrentSettings() {
    return *Settings::ProjectSettings::Get<StreamingSettings>();
}

void SettleGroups() {
    StreamingManager::AddGroup(BundleManager::Datas());
    BundleDataMap hotfix;
    BundleManager::GetRemoteBundleDatas(hotfix, UpdateType::UpdateInGame);
    StreamingManager::AddGroup(CurrentSettings().hotfixGroup, hotfix);
    Streaming().GroupsInit = true;
    // Tasks are restored last because RetrieveGroup looks the groups up by name and would turn
    // down those not yet added.
    StreamingManager::RestoreWaitAndRetrievingTasks();
}

void RetrieveStreamingGroupFromSettings() {
    const StreamingSettings& settings = CurrentSettings();
    for (const auto& [name, setting] : settings.streamingGroups) {
        StreamingManager::RetrieveGroup(name, setting.priority, setting.retrieveTiming, setting.retrieveType);
    }
    const std::string& hotfix = settings.hotfixGroup;
    if (!FindGroup(hotfix)) {
        KVN_LOG("Hotfix group not found, skipped.");
        return;
    }
    const std::string key = "Streaming_" + hotfix;
    // Captures copies, since the listener outlives this call. It may unregister itself while it
    // runs because CallListeners calls a copy of it.
    const auto saveVersions = [key, hotfix] {
        BundleSourceMgr::SaveRemoteSourceManifestToCache(false).Forget();
        StreamingManager::UnregisterGroupRetrieveEvent(key, hotfix);
    };
    StreamingManager::RegisterGroupRetrieveEvent(key, hotfix, {}, saveVersions, {});
    StreamingManager::RetrieveGroup(hotfix, settings.defaultRetrieveTiming, RetrieveType::Background);
}

Group FindGroupToRetrieve(const std::string& name) {
    Group group = FindGroup(name);
    if (!group) {
        D::Error("'{0}' not found, confirm if it is a streaming group", name);
    }
    return group;
}

// The task file holds "name,timing,type|" for each request.
using MemberNames = std::array<std::string_view, 2>;
// The position is the enum value, so the order must follow RetrieveTiming, and that of TypeNames
// must follow RetrieveType.
constexpr MemberNames TimingNames{"AnyTime", "WifiAvailable"};
constexpr MemberNames TypeNames{"Immediately", "Background"};

/// By name or by number.
template <class E>
std::optional<E> ParseMember(const MemberNames& names, std::string_view text) {
    for (int value = 0; value < std::ssize(names); ++value) {
        if (text == names[static_cast<size_t>(value)] || Base::TryParse<int>(text) == value) {
            return static_cast<E>(value);
        }
    }
    return std::nullopt;
}

// A group named maps gives maps,WifiAvailable,Background| for example, which RestoreTask takes
// apart again once the text has been split at the bars. A value outside the name table makes at()
// throw.
std::string TaskEntry(const std::string& name, RetrieveTiming timing, RetrieveType type) {
    return Base::Format("{0},{1},{2}|", name, TimingNames.at(static_cast<size_t>(timing)),
                        TypeNames.at(static_cast<size_t>(type)));
}

// False means that the entry could not be read. An entry for a group that does not exist is well
// formed and returns true; RetrieveGroup logs it.
bool RestoreTask(std::string_view entry) {
    const Names fields = Base::Split(entry, ',');
    if (fields.size() != 3) {
        return false;
    }
    const auto timing = ParseMember<RetrieveTiming>(TimingNames, fields[1]);
    const auto type = ParseMember<RetrieveType>(TypeNames, fields[2]);
    if (timing && type) {
        StreamingManager::RetrieveGroup(fields[0], *timing, *type);
    }
    return timing && type;
}

// A write that the disk refuses is held and tried again until it lands, and read meanwhile in the file's stead.
void WriteTasks(std::string_view text) {
    std::string why;
    if (!Engine::KeptWrites::WriteOrHold(StreamingManager::TaskCachePath(), text, &why)) {
        D::Error("Failed to write tasks, held until it can be: {0}", why);
    }
}

} // namespace

Base::Task<> StreamingManager::Init(Base::CancellationToken cancelToken) {
    // The runs of groups about to be dropped could never be stopped again.
    CancelAllGroups();
    // Drops the groups, lists and listeners of an earlier session at once, so a listener
    // registered before Init is lost.
    Streaming() = {.RetrieveMax = CurrentSettings().streamingThreshold, .CurrentNetwork = InternetReachability()};
    FrameUpdateRegistry::RegisterPerSecondUpdate(SchedulerKey, &Schedule);
    CacheWatcher::ReadyTemp = false;

    co_await Engine::NextFrame();
    // Groups that were added during the frame just awaited are dropped as well. A cancellation
    // found on the next line leaves the group map empty and IsGroupsInit false.
    Streaming().Groups.Clear();
    cancelToken.ThrowIfCancellationRequested();
    SettleGroups();
    RetrieveStreamingGroupFromSettings();
    Initialized.Raise();
}

void StreamingManager::DeInit() {
    CancelAllGroups();
    FrameUpdateRegistry::UnregisterPerSecondUpdate(SchedulerKey);
}

Reachability StreamingManager::InternetReachability() {
    return Engine::Application::NetworkReachability();
}

bool StreamingManager::WifiAvailable() {
    return InternetReachability() == Reachability::LocalNetwork;
}

bool StreamingManager::IsGroupsInit() noexcept {
    return Streaming().GroupsInit;
}

const StreamingManager::GroupMap& StreamingManager::AllGroups() noexcept {
    return Streaming().Groups;
}

bool StreamingManager::IsGroupReady(const std::string& groupName) {
    const Group group = FindGroup(groupName);
    if (!group) {
        D::Error("Streaming group named \"{0}\" not found.", groupName);
    }
    // An unknown group counts as ready, so a caller that waits for it is not held up for good.
    return !group || group->IsReady();
}

bool StreamingManager::IsGroupSuspended(const std::string& groupName) {
    const Group group = FindGroup(groupName);
    return group && group->Status() == RetrieveStatus::Suspended;
}

bool StreamingManager::IsGroupWaiting(const std::string& groupName) {
    return Streaming().Waiting.Contains(groupName);
}

bool StreamingManager::IsGroupRetrieving(const std::string& groupName) {
    return IsGroupWaiting(groupName) || Holds(Streaming().Background, groupName) ||
           Holds(Streaming().Immediate, groupName);
}

bool StreamingManager::TryGetGroup(const std::string& groupName, Group& group) {
    group = FindGroup(groupName);
    return group != nullptr;
}

Group StreamingManager::GetGroup(const std::string& groupName) {
    Group group = FindGroup(groupName);
    if (!group) {
        D::Error("Streaming Group named {0} not found.", groupName);
    }
    return group;
}

int64_t StreamingManager::GetGroupSize(const std::string& groupName) {
    const Group group = GetGroup(groupName);
    return group ? group->GetSize() : 0;
}

int64_t StreamingManager::GetGroupUnDownloadedSize(const std::string& groupName) {
    const Group group = GetGroup(groupName);
    return group ? group->GetUnDownloadedSize() : 0;
}

int StreamingManager::GetChangedCount() {
    if (!IsGroupsInit()) {
        return 0;
    }
    int count = 0;
    for (const auto& [name, group] : AllGroups()) {
        count += group->ChangedCount();
    }
    return count;
}

void StreamingManager::RetrieveGroup(const std::string& groupName, RetrieveTiming timing, RetrieveType retrieveType) {
    if (const Group group = FindGroupToRetrieve(groupName)) {
        RetrieveGroup(groupName, group->Priority(), timing, retrieveType);
    }
}

void StreamingManager::RetrieveGroup(const std::string& groupName, uint32_t priority, RetrieveTiming timing,
                                     RetrieveType retrieveType) {
    const Group group = FindGroupToRetrieve(groupName);
    if (!group) {
        return;
    }
    // Listeners hear nothing in this case, unlike those of a waiting group that turns out to be
    // ready in StartInBackground.
    if (group->IsReady()) {
        KVN_LOG("Streaming group '{0}' is ready", groupName);
        return;
    }
    group->SetPriority(priority);
    if (group->IsRetrieving()) {
        UpdateRunningGroup(*group, timing, retrieveType);
    } else if (retrieveType == RetrieveType::Immediately) {
        // The name is listed before the start, for the same reason as in StartInBackground. The
        // network check comes after it, because starting a run sets the status to Retrieving and
        // would undo a suspension.
        MakeImmediate(group->Name());
        StartGroup(*group, timing);
        SuspendUnlessNetworkFits(*group);
    } else {
        Streaming().Waiting.Set(groupName, timing);
        group->SetStatus(RetrieveStatus::Waiting);
    }
}

void StreamingManager::CancelGroup(const std::string& groupName) {
    if (const Group group = GetGroup(groupName)) {
        group->CancelRetrieve();
    }
    // Done even when no group was found, so a name without a group does not keep a slot or a
    // waiting entry.
    LeaveRetrieving(groupName);
    Streaming().Waiting.Remove(groupName);
}

void StreamingManager::CancelAllGroups() {
    for (Names* names : {&Streaming().Background, &Streaming().Immediate}) {
        for (const Group& group : GroupsOf(std::exchange(*names, {}))) {
            group->CancelRetrieve();
        }
    }
    Streaming().Waiting.Clear();
}

void StreamingManager::SuspendGroup(const std::string& groupName) {
    if (const Group group = GetGroup(groupName)) {
        group->SuspendRetrieve();
    }
}

void StreamingManager::ResumeGroup(const std::string& groupName) {
    if (const Group group = FindGroup(groupName)) {
        group->ResumeRetrieve();
    }
}

void StreamingManager::ResumeGroup(const std::string& groupName, RetrieveTiming timing) {
    if (const Group group = GetGroup(groupName)) {
        group->ResumeRetrieve(timing, 0);
    }
}

// Groups that name the same bundle share one record, which is what lets OnLoadingBundle recognise
// it in a watching group. Refresh runs once after the records are in, since it looks up the
// group's bundles in the cache.
void StreamingManager::AddToOwnGroups(const Records& bundleDatas) {
    for (const auto& record : bundleDatas) {
        if (record->groups.empty()) {
            continue;
        }
        for (const std::string& name : record->Groups()) {
            GetOrCreateGroup(name).AddBundleData(record);
        }
    }
    for (const auto& [name, group] : AllGroups()) {
        group->Refresh();
    }
}

void StreamingManager::AddGroup(const std::string& groupName, const Records& bundleDatas) {
    if (groupName.empty()) {
        return;
    }
    StreamingGroup& group = GetOrCreateGroup(groupName);
    for (const auto& record : bundleDatas) {
        group.AddBundleData(record);
    }
    group.Refresh();
}

// Gives false both for unusable arguments and when nothing is missing. If 3 of 5 bundles are
// present, the group gets the other 2 and the result is true. The token covers the wait for the
// cache watcher, not the lookup after it.
Base::Task<bool> StreamingManager::AddGroup(std::string groupName, std::shared_ptr<const BundleManifest> bundleManifest,
                                            Base::CancellationToken cancelToken) {
    if (!bundleManifest || groupName.empty()) {
        co_return false;
    }
    co_await Engine::WaitUntil(&CacheWatcher::Ready, cancelToken);
    // The record list is taken before the work moves to the thread pool, so the pool thread
    // filters a list of its own.
    const Records missing = co_await Base::RunOnThreadPool([records = RecordsOf(bundleManifest->Datas())]() mutable {
        std::erase_if(records, [](const auto& record) {
            return BundleManager::IsBundleInPack(record->bundleName, record->bundleHash) ||
                   CacheWatcher::Exists(record->bundleHash);
        });
        return std::move(records);
    });
    if (!missing.empty()) {
        AddGroup(groupName, missing);
    }
    co_return !missing.empty();
}

void StreamingManager::RegisterGroupRetrieveEvent(const ListenerKey& listener, const std::string& groupName,
                                                  StreamingGroup::ProgressCallback onProgress,
                                                  std::function<void()> onComplete,
                                                  std::function<void(const RetrieveResult&)> onError) {
    auto& table = Streaming().Listeners[groupName];
    const bool replaces = table.Contains(listener);
    table.Set(listener, {std::move(onProgress), std::move(onComplete), std::move(onError)});
    if (replaces) {
        D::Error("Group event listener {0} on group {1} exist, overwrite it", listener.ToString(), groupName);
    }
}

void StreamingManager::UnregisterGroupRetrieveEvent(const ListenerKey& listener, const std::string& groupName) {
    auto& tables = Streaming().Listeners;
    // The empty table is erased with its last listener. CallListeners has copied its callbacks by
    // then, so this may happen from inside one.
    if (const auto table = tables.find(groupName);
        table != tables.end() && table->second.Remove(listener) && table->second.empty()) {
        tables.erase(table);
    }
}

std::string StreamingManager::TaskCachePath() {
    return Engine::Application::PersistentDataPath() + "/STREAMING_TASKS";
}

void StreamingManager::SaveWaitAndRetrievingTasks() {
    std::string text;
    for (const Group& group : GroupsOf(Streaming().Immediate)) {
        text += TaskEntry(group->Name(), group->GetRetrieveTiming(), RetrieveType::Immediately);
    }
    for (const Group& group : GroupsOf(Streaming().Background)) {
        text += TaskEntry(group->Name(), group->GetRetrieveTiming(), RetrieveType::Background);
    }
    // The timing comes from the Waiting entry, because the group's own is not set until its run
    // starts.
    for (const auto& [name, timing] : Streaming().Waiting) {
        if (FindGroup(name)) {
            text += TaskEntry(name, timing, RetrieveType::Background);
        }
    }
    if (!text.empty()) {
        WriteTasks(text);
    }
}

void StreamingManager::RestoreWaitAndRetrievingTasks() {
    std::string text;
    try {
        const std::optional<Base::Bytes> kept = Base::KeptFile::Read(TaskCachePath());
        text = kept ? Base::DecodeText(*kept) : "";
    } catch (const Base::IOException& error) {
        D::Error("Failed to read tasks: {0}", error.Message());
    }
    if (text.empty()) {
        return;
    }
    for (const std::string& entry : Base::Split(text, '|', Base::SplitOptions::RemoveEmpty)) {
        if (!RestoreTask(entry)) {
            D::Error("Failed to restore streaming task: {0}", entry);
        }
    }
    // Emptied once the entries have been handed over, so that they are not restored a second time;
    // entries that could not be read go too.
    WriteTasks({});
}

} // namespace KVN::ResourceManagement
