/*
 * Keeps mail records in files under the persistent data path and reads them back. Queue puts a
 * record in a list that a save thread, started by Init and ended by DeInit, takes from and hands
 * to SerializeObject; DeserializeObject reads on its caller's thread. Content is AES encrypted
 * until the count of failed decryptions passes a limit, after which files are written and read as
 * plain text. The two deletions go through Unqueue first, so that an older write cannot bring the
 * file back. A blank path stands for "not cached" and is skipped by reads, writes and deletions
 * alike.
 */
#include "sdk/services/mail/MailCacheManager.h"

#include "base/Exception.h"
#include "base/Immortal.h"
#include "base/async/Threads.h"
#include "base/crypto/Aes.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/text/Strings.h"
#include "platform/engine/Application.h"
#include "platform/engine/KeptWrites.h"
#include "platform/engine/Preferences.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/services/mail/MailCacheFormat.h"
#include "sdk/services/mail/MailCacheState.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace NYX {
namespace {

// Compared with ">", so counts up to 3 still encrypt and the fourth failure in a row switches to
// plain text.
constexpr int32_t CryptoFailureLimit = 3;
constexpr std::string_view Tag = "[MailCacheManager] ";
constexpr std::array<uint8_t, Base::Aes::BlockSize> ZeroIv{};

/// The save thread's queue. It outlives every thread that takes from it; a thread ends once its generation is past.
struct SaveQueue {
    std::mutex Mutex;
    std::condition_variable Changed;
    /// In request order. A file has at most one write waiting, found through `Waiting`, whose keys are the tasks' own
    /// paths: a start-up queues thousands of mail files and a box table after each batch, and a walk of the queue for
    /// each would make it quadratic.
    std::list<MailCacheManager::SerializeTask> Tasks;
    // The keys only view the path inside a list node. List nodes never move, so a key holds until
    // its task is moved from or erased; the entry must go before either happens.
    std::unordered_map<std::string_view, std::list<MailCacheManager::SerializeTask>::iterator> Waiting;
    // Raised by DeInit. A save thread carries the value it was started with and ends when the two
    // differ.
    uint64_t Generation = 0;
    bool Running = false;
    // Tasks taken from the list but not finished, which PendingWrites adds to the waiting ones.
    size_t Writing = 0;
    /// The files being written now, one per save thread.
    std::vector<std::string> WritingPaths;
    std::vector<std::thread> Threads;
};

// Never destroyed: a save thread that the game did not stop may still wait on it while the process exits.
SaveQueue& Saves() {
    static Base::Immortal<SaveQueue> queue;
    return *queue;
}

/// Under the queue's lock: the file's write still waiting, if any, is dropped.
void DropWaiting(SaveQueue& saves, std::string_view filePath) {
    if (const auto waiting = saves.Waiting.find(filePath); waiting != saves.Waiting.end()) {
        const auto task = waiting->second;
        // The entry goes before the task, since its key views the path that the task owns.
        saves.Waiting.erase(waiting);
        saves.Tasks.erase(task);
    }
}

struct StoreState {
    // -1 until Init loads the stored count. That is below the limit, so encryption is on before
    // then.
    std::atomic<int32_t> CryptoFailedCount{-1};
    std::string PersistentDataPath;
    std::string CachingPath;
    bool RootCreated = false;
};

StoreState& Store() {
    static Base::Immortal<StoreState> state;
    return *state;
}

Base::Bytes Key() {
    const std::string key = SDKSettings::Current().MailCacheAESKey;
    return Base::Bytes(key.begin(), key.end());
}

// A character id is a folder name: one that could lead elsewhere gets no folder at all.
bool IsSafeFolderName(std::string_view name) {
    // The length 3 is given because the literal holds a NUL: without it the view would end there
    // and a name with a NUL would pass.
    return name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string CurrentCharacterId() {
    return SDKContext::Instance().CharacterInfo().CharacterId;
}

// No value for an unusable id. The path builders turn that into an empty path, which reading and
// writing then skip.
std::optional<std::string> CharacterFolder() {
    const std::string character = CurrentCharacterId();
    if (!IsSafeFolderName(character)) {
        NYX_LOG(std::string(Tag) + "The character id cannot name a folder; nothing is cached for it.");
        return std::nullopt;
    }
    return MailCacheManager::CachingDataPath() + "/character_" + character + "/";
}

// Reads the count when it runs, not when it was requested, so several requests waiting for the
// main thread all store the latest value.
void StoreCount() {
    const int32_t count = Store().CryptoFailedCount.load();
    Engine::Preferences::SetInt(MailCacheManager::MailCryptoFailedKey, count);
    Engine::Preferences::Save();
}

// Moves the T out of the graph. A well-formed file that holds another kind of record gives no
// value, which DeserializeObject treats like a damaged one.
template <class T>
std::optional<T> Holding(MailCacheManager::StoredObject graph) {
    if (T* value = std::get_if<T>(&graph)) {
        return std::move(*value);
    }
    return std::nullopt;
}

struct DecryptionFailed {};

} // namespace

// While a save thread is already running, a further call only reloads the failure count. Writes
// that an earlier DeInit left waiting are still in the queue and are taken up by the new thread.
void MailCacheManager::Init() {
    Store().CryptoFailedCount = Engine::Preferences::GetInt(MailCryptoFailedKey, 0);
    SaveQueue& saves = Saves();
    const std::lock_guard lock(saves.Mutex);
    if (saves.Running) {
        return;
    }
    // Each opening finds its folders afresh, as the first did: no save thread is left to use the former ones.
    Store().PersistentDataPath.clear();
    Store().CachingPath.clear();
    Store().RootCreated = false;
    saves.Running = true;
    // The generation is copied while the lock is held, so the thread belongs to this opening even
    // if DeInit follows at once.
    saves.Threads.emplace_back(Base::ThreadBody([generation = saves.Generation] { CheckSaveTask(generation); }));
    NYX_LOG("Initialed nyx sdk mail cache manager.");
}

// Ends the save thread without emptying the queue: tasks still waiting stay there unwritten until
// another Init. It joins the thread, so it must not be called from it.
void MailCacheManager::DeInit() {
    SaveQueue& saves = Saves();
    std::vector<std::thread> ending;
    {
        const std::lock_guard lock(saves.Mutex);
        ++saves.Generation;
        saves.Running = false;
        // The threads are taken out under the lock but joined after it is released. CheckSaveTask
        // needs the same mutex to see the new generation, so joining under the lock would never
        // end.
        ending.swap(saves.Threads);
        saves.Changed.notify_all();
    }
    // A thread that is writing finishes that one file first.
    for (std::thread& thread : ending) {
        thread.join();
    }
    MailCacheState::Get().DropIndex();
    NYX_LOG("DeInitialed nyx sdk mail cache manager.");
}

// With three tasks waiting and one being written this gives 4. It falls to 0 only once the last
// write has ended, whether it succeeded or failed.
size_t MailCacheManager::PendingWrites() {
    SaveQueue& saves = Saves();
    const std::lock_guard lock(saves.Mutex);
    return saves.Tasks.size() + saves.Writing;
}

void MailCacheManager::Queue(std::string filePath, StoredObject data) {
    SaveQueue& saves = Saves();
    const std::lock_guard lock(saves.Mutex);
    // Only a file's last content counts: a write of it still waiting gives way to this one, so that a burst of saves
    // of the box table writes it once, after the mails queued before it.
    DropWaiting(saves, filePath);
    // The task is stored first, because the index key has to view the path in its final place in
    // the list.
    saves.Tasks.push_back({std::move(filePath), std::move(data)});
    try {
        saves.Waiting.emplace(saves.Tasks.back().filePath, std::prev(saves.Tasks.end()));
    } catch (...) {
        // A task the index does not know could not be dropped by a later write or a deletion of its file.
        saves.Tasks.pop_back();
        throw;
    }
    // Save threads and callers of Unqueue wait on the same condition. Waking just one could pick a
    // waiter that has nothing to do and leave the save thread asleep.
    saves.Changed.notify_all();
}

// On return no write of the file that was queued before the call is waiting or in progress. It
// blocks while the file is being written, so the save thread must not call it for the file it is
// writing.
void MailCacheManager::Unqueue(const std::string& filePath) {
    SaveQueue& saves = Saves();
    std::unique_lock lock(saves.Mutex);
    DropWaiting(saves, filePath);
    saves.Changed.wait(lock,
                       [&] { return std::ranges::find(saves.WritingPaths, filePath) == saves.WritingPaths.end(); });
}

// `failure` opens the logged message. An error in deleting is only logged, so the caller does not
// learn of it.
void MailCacheManager::DeleteCacheFile(const std::string& filePath, std::string_view failure) {
    if (Base::IsBlank(filePath)) {
        return;
    }
    Unqueue(filePath);
    try {
        Base::KeptFile::Delete(filePath);
    } catch (const std::exception& error) {
        NYX_ERROR(Base::Format("{0}{1}: {2}, error: {3}", Tag, failure, filePath, error.what()));
    }
}

// Body of a save thread: takes one task at a time, oldest first, and writes it without holding the
// lock, so that Queue is not held up by the disk.
void MailCacheManager::CheckSaveTask(uint64_t generation) {
    SaveQueue& saves = Saves();
    while (true) {
        std::optional<SerializeTask> task;
        {
            std::unique_lock lock(saves.Mutex);
            saves.Changed.wait(lock, [&] { return saves.Generation != generation || !saves.Tasks.empty(); });
            // Tested before the queue is touched, so a closing ends the thread even with tasks
            // waiting.
            if (saves.Generation != generation) {
                break;
            }
            // Must come before the move below, which would empty the path the key views. From here
            // on a new save of the same file becomes a task of its own instead of replacing this
            // one.
            saves.Waiting.erase(saves.Tasks.front().filePath);
            task = std::move(saves.Tasks.front());
            saves.Tasks.pop_front();
            ++saves.Writing;
            // Recorded under the same lock that removed the task. In a gap between the two,
            // Unqueue would find the file neither waiting nor being written and return too early.
            saves.WritingPaths.push_back(task->filePath);
        }
        try {
            SerializeObject(task->data, task->filePath);
        } catch (const std::exception& error) {
            // The failed task is dropped and the loop goes on; an exception leaving the thread
            // would end the process.
            NYX_ERROR(std::string(Tag) + "Fail to save mail message: " + error.what());
        }
        const std::lock_guard lock(saves.Mutex);
        --saves.Writing;
        saves.WritingPaths.erase(std::ranges::find(saves.WritingPaths, task->filePath));
        // Wakes an Unqueue that waits for this file.
        saves.Changed.notify_all();
    }
    NYX_LOG("Mail cache manager's save task circle is END.");
}

std::string MailCacheManager::CachedPersistentDataPath() {
    StoreState& store = Store();
    if (Base::IsBlank(store.PersistentDataPath)) {
        store.PersistentDataPath = Engine::Application::PersistentDataPath();
    }
    return store.PersistentDataPath;
}

// A blank result is not remembered: as long as the engine gives no root, the next call asks again.
std::string MailCacheManager::CachingDataPath() {
    StoreState& store = Store();
    if (Base::IsBlank(store.CachingPath)) {
        const std::string root = CachedPersistentDataPath();
        // A relative root would put the cache wherever the process happens to run.
        store.CachingPath = Base::IsBlank(root) ? std::string() : root + "/nyx/mail";
    }
    return store.CachingPath;
}

void MailCacheManager::CreateCachingDirectoryIfNeeded() {
    StoreState& store = Store();
    if (store.RootCreated) {
        return;
    }
    const std::string path = CachingDataPath();
    if (Base::IsBlank(path)) {
        NYX_ERROR(std::string(Tag) + "Failed to create mail caching directory: " + path);
        return;
    }
    try {
        Base::Directory::Create(path);
        // Set only once the folder exists, so a failed creation is tried again at the next call.
        // It comes before the cleanup, so a cleanup that throws is not repeated until Init clears
        // the flag.
        store.RootCreated = true;
        // A write that a crash cut short leaves its temporary file, which nothing else would ever remove.
        (void)Base::File::RemoveStaleTemporaries(path);
    } catch (const std::exception& error) {
        NYX_ERROR(std::string(Tag) + "Failed to create mail caching directory: " + path + ", error: " + error.what());
    }
}

void MailCacheManager::CreateCachingDirectoryWithPath(const std::string& path) {
    if (Base::IsBlank(path)) {
        NYX_ERROR(std::string(Tag) + "Failed to create mail caching directory: " + path);
        return;
    }
    try {
        Base::Directory::Create(path);
    } catch (const std::exception& error) {
        NYX_ERROR(std::string(Tag) + "Failed to create mail caching directory: " + path + ", error: " + error.what());
    }
}

// Also creates the folder, so the path can be written to at once. With the root "/data" and the
// character "42", the name "a" gives "/data/nyx/mail/character_42/a", or "/data/nyx/mail/a" when
// it is not player specific.
std::string MailCacheManager::GetCachingDataPath(const std::string& name, bool playerSpecified) {
    CreateCachingDirectoryIfNeeded();
    std::string folder = CachingDataPath() + "/";
    if (playerSpecified) {
        const std::optional<std::string> character = CharacterFolder();
        if (!character) {
            return {};
        }
        folder = *character;
    }
    CreateCachingDirectoryWithPath(folder);
    return folder + name;
}

// As GetCachingDataPath for a character, one folder deeper: box 3 gives ".../character_42/box_3/"
// and the name.
std::string MailCacheManager::GetMailCachingDataPath(const std::string& name, int32_t boxId) {
    CreateCachingDirectoryIfNeeded();
    const std::optional<std::string> character = CharacterFolder();
    if (!character) {
        return {};
    }
    const std::string folder = *character + "box_" + std::to_string(boxId) + "/";
    CreateCachingDirectoryWithPath(folder);
    return folder + name;
}

// Builds the complete content in memory before it touches the file, so a failed encryption leaves
// the former file as it was.
void MailCacheManager::SerializeObject(const StoredObject& graph, const std::string& filePath) {
    if (Base::IsBlank(filePath)) {
        return;
    }
    const std::string text = MailCacheFormat::Write(graph);
    // Only views `text`, which has to live until the write is done.
    const Base::ByteView plain(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // A write that the disk refuses is held, read in the file's stead, and lands once there is space.
    const auto keep = [&](Base::ByteView bytes) {
        std::string why;
        if (!Engine::KeptWrites::WriteOrHold(filePath, bytes, &why)) {
            NYX_ERROR(Base::Format("{0}The save of {1} is held until the disk takes it: {2}", Tag, filePath, why));
        }
    };
    if (IsCryptoFailedLimited()) {
        keep(plain);
        return;
    }
    Base::Bytes sealed;
    try {
        sealed = Base::Aes::EncryptCbc(Key(), ZeroIv, plain);
    } catch (const Base::CryptographicException& error) {
        NYX_ERROR(Base::Format("{0}Fail to serialize crypto object to path {1}: {2} {3} path={1}", Tag, filePath,
                               error.what(), Base::File::Exists(filePath) ? "True" : "False"));
        return;
    }
    keep(sealed);
}

// Reads what SerializeObject wrote, including a write still held. No value means that the file is
// missing, unreadable or holds another kind of record; in the last two cases it is deleted as
// well, unless `keepDamaged` is set.
template <class T>
std::optional<T> MailCacheManager::DeserializeObject(const std::string& filePath, bool keepDamaged) {
    const std::optional<Base::Bytes> stored = Base::IsBlank(filePath) ? std::nullopt : Base::KeptFile::Read(filePath);
    if (!stored) {
        NYX_LOG(std::string(Tag) + "File not found: " + filePath);
        return std::nullopt;
    }
    std::optional<T> result;
    if (IsCryptoFailedLimited()) {
        // No decryption is tried past the limit, so this function does not reset the count from
        // here on, and the choice of plain text lasts across restarts through the stored count.
        result = DeserializeCryptoObjectExceptionCallback<T>(filePath, *stored);
    } else {
        std::optional<std::string> text;
        try {
            const Base::Bytes plain = Base::Aes::DecryptCbc(Key(), ZeroIv, *stored);
            text.emplace(plain.begin(), plain.end());
        } catch (const Base::CryptographicException& error) {
            RecordCryptoFailedCount(filePath);
            NYX_LOG(Base::Format("{0}Fail to deserialize crypto file {1}: {2}  path={1}", Tag, filePath, error.what()));
            // The bytes may be plain text, written while the count was past the limit, so they are
            // tried as such before the file is given up.
            result = DeserializeCryptoObjectExceptionCallback<T>(filePath, *stored);
        }
        if (text) {
            try {
                result = Holding<T>(MailCacheFormat::Read(*text));
                // Reached only when the decrypted text also parses: a decryption that merely
                // raises no error does not clear the count.
                ResetCryptoFailedCount(filePath);
            } catch (const Base::InvalidDataException& error) {
                NYX_ERROR(Base::Format("{0}Fail to deserialize file {1}: {2}  path={1}", Tag, filePath, error.what()));
            }
        }
    }
    if (!result && !keepDamaged) {
        DeleteBoxMailIDListCache(filePath);
    }
    return result;
}

// Reads the stored bytes as plain text. Bytes that are really encrypted end in the catch, which
// gives no value instead of passing the error on.
template <class T>
std::optional<T> MailCacheManager::DeserializeCryptoObjectExceptionCallback(const std::string& filePath,
                                                                            Base::ByteView stored) {
    try {
        MailCacheManager::StoredObject graph = MailCacheFormat::Read(Base::AsText(stored));
        NYX_LOG(std::string(Tag) + "deserialize file " + filePath + " while cryptographicException.");
        return Holding<T>(std::move(graph));
    } catch (const std::exception& error) {
        NYX_ERROR(Base::Format("{0}Fail to deserialize file {1}: {2}  path={1}", Tag, filePath, error.what()));
        return std::nullopt;
    }
}

// The template is defined here and not in the header, so each type other sources read needs a line
// like these or it will not link. The type must also be one of StoredObject's alternatives.
template std::optional<MailData> MailCacheManager::DeserializeObject<MailData>(const std::string&, bool);
template std::optional<BoxMailTable> MailCacheManager::DeserializeObject<BoxMailTable>(const std::string&, bool);
template std::optional<std::vector<int64_t>>
MailCacheManager::DeserializeObject<std::vector<int64_t>>(const std::string&, bool);

// Serves whatever kind of file DeserializeObject could not read. Unlike DeleteCacheFile it returns
// without a word when there is nothing to delete.
void MailCacheManager::DeleteBoxMailIDListCache(const std::string& filePath) {
    if (Base::IsBlank(filePath)) {
        return;
    }
    Unqueue(filePath);
    // A save the disk refused may exist only as a held write, so both places are checked.
    if (!Base::File::Exists(filePath) && !Base::KeptFile::IsHeld(filePath)) {
        return;
    }
    NYX_LOG(std::string(Tag) + "DeleteBoxMailIDListCache. filePath = " + filePath);
    try {
        Base::KeptFile::Delete(filePath);
    } catch (const std::exception& error) {
        NYX_ERROR(std::string(Tag) + "Fail to DeleteBoxMailIDListCache, error: " + error.what());
    }
}

bool MailCacheManager::IsCryptoFailedLimited() {
    return Store().CryptoFailedCount.load() > CryptoFailureLimit;
}

int32_t MailCacheManager::CryptoFailedCount() {
    return Store().CryptoFailedCount.load();
}

// Only the current character's MailBoxCacheKey file counts. Were each mail file counted, one start
// with a changed key could pass the limit at once.
void MailCacheManager::RecordCryptoFailedCount(const std::string& filePath) {
    if (filePath != GetCachingDataPath(MailBoxCacheKey, true)) {
        return;
    }
    // Raised here at once, so the next read or write sees it; only the storing waits for the main
    // thread.
    ++Store().CryptoFailedCount;
    NyxThreadMgr::RunInMainThread([] {
        StoreCount();
        NYX_LOG("{0}RecordCryptoFailedCount.Count = {1}", Tag, Store().CryptoFailedCount.load());
    });
}

// Together with RecordCryptoFailedCount this makes the limit one of failures in a row: after three
// failures a single good read of that file starts again from 0.
void MailCacheManager::ResetCryptoFailedCount(const std::string& filePath) {
    if (filePath != GetCachingDataPath(MailBoxCacheKey, true)) {
        return;
    }
    NYX_LOG(std::string(Tag) + "ResetCryptoFailedCount.");
    Store().CryptoFailedCount = 0;
    NyxThreadMgr::RunInMainThread(StoreCount);
}

} // namespace NYX
