#include "integrations/analytics/RecordUploader.h"

#include "base/ErrorText.h"
#include "base/Numeric.h"
#include "base/ScopeExit.h"
#include "base/TypeName.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/io/Stream.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "core/log/D.h"
#include "core/update/FrameUpdateRegistry.h"
#include "integrations/analytics/ITextForm.h"
#include "integrations/analytics/WorkerLane.h"
#include "net/proto/CodedInputStream.h"
#include "net/proto/CodedOutputStream.h"
#include "net/proto/PType.h"
#include "platform/engine/Application.h"
#include "platform/engine/KeptWrites.h"
#include "platform/engine/Preferences.h"

#include <algorithm>
#include <optional>

namespace KVN {
namespace {

constexpr std::string_view Extension = ".bin";
// A file is named "<prefix><id>;<key>;<parameter>;<type>.bin".
enum NamePart : size_t { IdPart, KeyPart, ParameterPart, TypePart, NamePartCount };

bool IsSafeName(std::string_view name) {
    return std::ranges::none_of(name, [](char c) { return c == '/' || c == ';' || c == '\0'; }) && name != "." &&
           name != "..";
}

std::string TextOf(const IMessage& message) {
    const auto* text = dynamic_cast<const ITextForm*>(&message);
    return text ? text->ToString() : Base::FullTypeName(typeid(message));
}

std::string TypeNameOf(const IMessage& message) {
    return Base::ShortTypeName(typeid(message));
}

std::string CaughtMessage() {
    return Base::TextOf(std::current_exception()).Message;
}

bool DeleteRecordFile(std::string_view label, const std::string& path) {
    try {
        // A write of it that the quit held goes too, or a record that was delivered would be sent again.
        Base::KeptFile::Delete(path);
        return true;
    } catch (const Base::IOException& error) {
        D::Error("[{0}Analytics] cannot delete a cached record: {1}", label, error.Message());
        return false;
    }
}

} // namespace

RecordUploader::RecordUploader(std::string label)
    : m_Label(std::move(label)), m_Prefix(m_Label + "Record_"), m_IdKey(m_Label + "RecordId") {}

RecordUploader::~RecordUploader() {
    m_Requests->Run.End();
    if (!m_Listener.empty()) {
        FrameUpdateRegistry::UnregisterPerSecondUpdate(m_Listener);
        Engine::Application::Quitting.Remove({this, &RecordUploader::KeepUnanswered});
    }
}

void RecordUploader::Start(std::string folder, const std::string& listener) {
    if (!m_Folder.empty()) {
        return;
    }
    m_Folder = std::move(folder);
    m_RecordId = Base::TryParse<int64_t>(Engine::Preferences::GetString(m_IdKey)).value_or(0);
    try {
        LoadCache();
    } catch (const Base::IOException& error) {
        D::Error("[{0}Analytics] cannot use the cache folder: {1}", m_Label, error.Message());
    }
    m_Listener = listener;
    FrameUpdateRegistry::RegisterPerSecondUpdate(listener, [this](float) { Deploy(); });
    Engine::Application::Quitting.AddOnce({this, &RecordUploader::KeepUnanswered});
}

void RecordUploader::KeepUnanswered() {
    m_Quit = true;
    while (!m_Queue.empty()) {
        const Upload upload = std::move(m_Queue.front());
        m_Queue.pop_front();
        KeepForRetry(upload);
    }
    m_Requests->Run.Locked([this] {
        for (auto& [upload, keptAs] : m_Requests->Unanswered) {
            if (keptAs.empty()) {
                keptAs = KeepAtQuit(*upload);
            }
        }
    });
}

std::string RecordUploader::KeepAtQuit(const Upload& upload) {
    const std::string name = FileNameOf(upload);
    const std::string path = PathOf(name);
    std::string why;
    if (!Base::File::Exists(path) && !Engine::KeptWrites::WriteOrHold(path, Encode(*upload.Message), &why)) {
        D::Error("[{0}Analytics] cannot cache the record {1}, its file is written once the disk has room: {2}", m_Label,
                 upload.Key, why);
    }
    return name;
}

void RecordUploader::Trace(std::string key, std::string parameter, MessagePtr message) {
    if (!message) {
        throw Base::ArgumentNullException("msg");
    }
    if (!IsSafeName(key) || !IsSafeName(parameter)) {
        D::Error("[{0}Analytics] record refused, its names are not valid: '{1}', '{2}'", m_Label, key, parameter);
        return;
    }
    m_RecordId = Base::WrappingAdd(m_RecordId, 1);
    Engine::Preferences::SetString(m_IdKey, std::to_string(m_RecordId));
    Upload upload{m_RecordId, std::move(key), std::move(parameter), std::move(message)};
    // Once the quit has kept what waited, the process ends before any answer could come.
    if (m_Quit) {
        KeepForRetry(upload);
        return;
    }
    if (HasFreeRequest()) {
        Put(std::move(upload)).Forget();
        return;
    }
    MakeRoom();
    m_Queue.push_back(std::move(upload));
}

Base::Bytes RecordUploader::Encode(const IMessage& message) {
    // Made for each record, never kept per thread: the pool's workers live to the end of the run, and what a thread
    // kept would be seen as lost by a leak checker as the process exits beside them.
    Base::MemoryStream encoded;
    CodedOutputStream encoder;
    encoder.Reset(encoded, true);
    message.Encode(encoder);
    encoder.Flush();
    return encoded.Data();
}

void RecordUploader::LoadCache() {
    Base::Directory::Create(m_Folder);
    if (m_Debug) {
        D::Log("{0} CachedDataDir : {1}", m_Label, m_Folder);
    }
    for (const std::string& path : Base::Directory::Files(m_Folder)) {
        const std::string name = path.substr(path.rfind('/') + 1);
        if (name.starts_with(m_Prefix) && name.ends_with(Extension)) {
            m_Files.emplace(KeyOf(name), 0);
        } else {
            DeleteFile(name);
        }
    }
    for (const auto& [file, generation] : m_Files) {
        m_Generations[generation].push_back(file.second);
        // A run that was killed has not saved its counter, and a repeated id could repeat a file's name.
        m_RecordId = std::max(m_RecordId, file.first);
    }
    EvictFiles(MaxHeldRecords);
}

void RecordUploader::Deploy() {
    if (!m_Queue.empty() && HasFreeRequest()) {
        Upload upload = std::move(m_Queue.front());
        m_Queue.pop_front();
        Put(std::move(upload)).Forget();
    }
    for (size_t generation = 0; generation < Generations; ++generation) {
        std::deque<std::string>& names = m_Generations[generation];
        if (!names.empty() && HasFreeRequest()) {
            const std::string name = std::move(names.front());
            names.pop_front();
            m_Files.erase(KeyOf(name));
            PutCached(name, generation + 1);
        }
    }
}

Base::Task<> RecordUploader::Put(Upload upload) {
    // The uploader is the run's: one made afresh in its place (the process quit, and the next one started) owns neither
    // this request nor the record, whose file the quit wrote and the next run sends. So an answer that comes after
    // reaches no uploader, as it would reach no process. Off the main thread the request touches only what it holds:
    // the shared state, the sender, and copies.
    const std::shared_ptr<Requests> requests = m_Requests;
    ++requests->Running;
    const Base::ScopeExit endRequest([&requests] { --requests->Running; });
    const bool fromMemory = upload.FileName.empty();
    if (fromMemory) {
        requests->Run.Locked([&] { requests->Unanswered.emplace(&upload, std::string()); });
    }
    const std::string label = m_Label;
    const std::string folder = m_Folder;
    bool delivered = false;
    std::optional<std::string> error;
    try {
        if (Debug()) {
            D::Log("TraceEvent{0} name: {1} value:{2}", label, upload.Key, TextOf(*upload.Message));
            D::Log("{0} CurRunningRequest:{1}  MaxRunningRequest:{2}", label, requests->Running.load(),
                   MaxRunningRequests);
        }
        const Sender send = MakeSender();
        if (WorkerLane* lane = Lane()) {
            co_await lane->Enter();
            // The quit may have come while the request waited for a worker: the record is the next run's then.
            if (requests->Run.Ended()) {
                co_return;
            }
        }
        delivered = co_await send(upload);
    } catch (...) {
        error = CaughtMessage();
    }
    // Once delivered, the record's file goes at once, on the worker that heard: a quit before the main thread got to it
    // would leave the file for the next run to send again. For a record from memory, that is the file that a quit may
    // have written meanwhile. Nothing is left for the main thread to do. The lock keeps the uploader's end from coming
    // between the check and the file's deletion, which the next run would otherwise still find and send.
    if (delivered) {
        requests->Run.WhileStanding([&] {
            if (const std::string file = fromMemory ? TakeUnanswered(*requests, upload) : upload.FileName;
                !file.empty()) {
                DeleteRecordFile(label, folder + "/" + file);
            }
        });
        co_return;
    }
    co_await Base::SwitchToMainThread();
    // The uploader goes on the main thread, so here it is still there if its run is.
    // One that failed stays unanswered until the main thread keeps it, so that a quit before then still writes it.
    if (!requests->Run.WhileStanding([&] {
            if (fromMemory) {
                TakeUnanswered(*requests, upload);
            }
        })) {
        co_return;
    }
    if (error) {
        D::Error("TraceEvent{0} name: {1} Exception: {2}", label, upload.Key, *error);
    }
    KeepForRetry(upload);
}

std::string RecordUploader::TakeUnanswered(Requests& requests, const Upload& upload) {
    return std::move(requests.Unanswered.extract(&upload).mapped());
}

void RecordUploader::PutCached(const std::string& fileName, size_t attempt) {
    const std::vector<std::string> parts = NameParts(fileName);
    if (parts.size() != NamePartCount) {
        D::Error("{0} cached data wrong, cannot get correct origin data, Delete this file {1}", m_Label, fileName);
        DeleteFile(fileName);
        return;
    }
    const std::string path = PathOf(fileName);
    if (!Base::File::Exists(path)) {
        return;
    }
    MessagePtr message;
    try {
        const Base::Bytes bytes = Base::File::ReadBytes(path);
        CodedInputStream reader(bytes);
        message = PType::InstantiateMsg(PType::MsgName2ID(parts[TypePart]));
        message->Decode(reader);
    } catch (...) {
        DeleteFile(fileName);
        D::Error("[{0}Analytics] load cached data failed : {1} , be deleted, e = {2}", m_Label, path, CaughtMessage());
        return;
    }
    Put({KeyOf(fileName).first, parts[KeyPart], parts[ParameterPart], std::move(message), fileName, attempt}).Forget();
}

void RecordUploader::KeepForRetry(const Upload& upload) {
    if (upload.Attempt >= Generations) {
        if (m_Debug) {
            D::Log("{0} cached record over max retry times. name:{1} value:{2}", m_Label, upload.Key,
                   TextOf(*upload.Message));
        }
        Hold(upload.FileName, Generations);
        return;
    }
    if (m_Quit) {
        MakeRoom();
        Hold(KeepAtQuit(upload), upload.Attempt);
        return;
    }
    try {
        MakeRoom();
        Hold(WriteFile(upload), upload.Attempt);
    } catch (...) {
        // A file already in place was written whole, and only the sync of its folder after it refused: the record
        // waits in it as in any other, since one that waited in memory too would be sent again from the file.
        if (const std::string name = FileNameOf(upload); Base::File::Exists(PathOf(name))) {
            D::Error("[{0}Analytics] the record {1} is cached, but its folder could not be synced: {2}", m_Label,
                     upload.Key, CaughtMessage());
            Hold(name, upload.Attempt);
            return;
        }
        // A disk that refuses the file (full, or something in the folder's way) loses nothing while the process runs:
        // the record waits in memory, is sent again in its turn, and the quit keeps its file.
        D::Error("[{0}Analytics] cannot cache the record {1}, it waits in memory: {2}", m_Label, upload.Key,
                 CaughtMessage());
        m_Queue.push_back(upload);
    }
}

std::string RecordUploader::FileNameOf(const Upload& upload) const {
    return !upload.FileName.empty() ? upload.FileName
                                    : Base::Format("{0}{1};{2};{3};{4}.bin", m_Prefix, upload.Id, upload.Key,
                                                   upload.Parameter, TypeNameOf(*upload.Message));
}

std::string RecordUploader::WriteFile(const Upload& upload) {
    std::string name = FileNameOf(upload);
    if (!Base::File::Exists(PathOf(name))) {
        Base::Directory::Create(m_Folder);
        Base::File::WriteAtomic(PathOf(name), Encode(*upload.Message));
    }
    return name;
}

void RecordUploader::MakeRoom() {
    constexpr size_t Limit = MaxHeldRecords - 1;
    EvictFiles(Limit);
    while (HeldCount() > Limit && !m_Queue.empty()) {
        m_Queue.pop_front();
    }
    if (HeldCount() > Limit) {
        D::Error("{0} Remove Oldest Cached Record Failed", m_Label);
    }
}

void RecordUploader::EvictFiles(size_t limit) {
    while (HeldCount() > limit && !m_Files.empty()) {
        const auto& [file, generation] = *m_Files.begin();
        const bool deleted = DeleteFile(file.second);
        if (generation < Generations) {
            if (!deleted) {
                return;
            }
            std::erase(m_Generations[generation], file.second);
        }
        m_Files.erase(m_Files.begin());
    }
}

void RecordUploader::Hold(const std::string& fileName, size_t generation) {
    if (m_Files.emplace(KeyOf(fileName), generation).second && generation < Generations) {
        m_Generations[generation].push_back(fileName);
    }
}

bool RecordUploader::DeleteFile(const std::string& fileName) const {
    return DeleteRecordFile(m_Label, PathOf(fileName));
}

size_t RecordUploader::HeldCount() const noexcept {
    size_t count = m_Queue.size();
    for (const std::deque<std::string>& names : m_Generations) {
        count += names.size();
    }
    return count;
}

std::vector<std::string> RecordUploader::NameParts(std::string_view fileName) const {
    fileName.remove_prefix(m_Prefix.size());
    fileName.remove_suffix(Extension.size());
    return Base::Split(fileName, ';');
}

RecordUploader::FileKey RecordUploader::KeyOf(const std::string& fileName) const {
    return {Base::TryParse<int64_t>(NameParts(fileName)[IdPart]).value_or(0), fileName};
}

} // namespace KVN
