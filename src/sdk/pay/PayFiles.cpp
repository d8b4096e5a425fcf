#include "sdk/pay/PayFiles.h"

#include "base/Exception.h"
#include "base/Immortal.h"
#include "base/Value.h"
#include "base/async/Threads.h"
#include "base/codec/Compression.h"
#include "base/io/BinaryReader.h"
#include "base/io/BinaryWriter.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "platform/engine/PeriodicTimer.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/RunState.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace NYX {
namespace {

using Kind = Base::Value::Kind;

constexpr std::string_view FileMark = "NYX1";

/// How soon a write that failed (a full disk, say) is tried again, until it lands.
constexpr std::chrono::seconds RetryPeriod{2};

/// Encodes into `bytes`, whose memory is reused: the exact length is counted first, so that the one pass of writes
/// grows nothing.
void EncodeInto(const PaymentRecords& records, Base::Bytes& bytes) {
    using Base::BinaryWriter;
    size_t size = FileMark.size() + BinaryWriter::StringLength("") + sizeof(uint8_t) + sizeof(int32_t);
    for (const PaymentRecord& record : records) {
        size += sizeof(uint8_t) + sizeof(int32_t);
        for (const auto& [key, value] : record) {
            size += BinaryWriter::StringLength(key) + sizeof(uint8_t) + BinaryWriter::StringLength(value);
        }
    }
    BinaryWriter out(std::move(bytes));
    out.Reserve(size);
    out.WriteBytes(Base::AsBytes(FileMark));
    out.WriteString("");
    out.Write<uint8_t>(static_cast<uint8_t>(Kind::List));
    out.Write<int32_t>(static_cast<int32_t>(records.size()));
    for (const PaymentRecord& record : records) {
        out.Write<uint8_t>(static_cast<uint8_t>(Kind::Map));
        out.Write<int32_t>(static_cast<int32_t>(record.size()));
        for (const auto& [key, value] : record) {
            out.WriteString(key);
            out.Write<uint8_t>(static_cast<uint8_t>(Kind::Text));
            out.WriteString(value);
        }
    }
    bytes = out.Take();
}

/// Where the last good copy of a cache lies: beside it, in the same form, written before the cache is replaced.
std::string LastGoodPath(const std::string& path) {
    return path + ".last";
}

/// Ends the last good copy: a mark and the CRC-32 of the records before it, so that a damage within a text, which
/// still decodes, is told from the records as they were written. The reader of the form stops at the end of the list,
/// so the copy reads as the cache does.
constexpr std::string_view SumMark = "SUM1";
constexpr size_t SumLength = SumMark.size() + sizeof(uint32_t);

void AppendSum(Base::Bytes& bytes) {
    const uint32_t sum = Base::Crc32(bytes);
    bytes.insert(bytes.end(), SumMark.begin(), SumMark.end());
    for (size_t shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<uint8_t>(sum >> shift));
    }
}

/// Whether a last good copy ends in the sum of the records before it: a copy that an earlier version wrote, or whose
/// records or sum were damaged since, does not.
bool IsWhole(Base::ByteView bytes) {
    if (bytes.size() < SumLength || Base::AsText(bytes.subspan(bytes.size() - SumLength, SumMark.size())) != SumMark) {
        return false;
    }
    uint32_t sum = 0;
    for (size_t index = 0; index < sizeof(uint32_t); ++index) {
        sum |= static_cast<uint32_t>(bytes[bytes.size() - sizeof(uint32_t) + index]) << (8 * index);
    }
    return Base::Crc32(bytes.first(bytes.size() - SumLength)) == sum;
}

/// A cache's records are to be written: the writer encodes them as they are when it comes to them.
struct LatestRecords {};
/// What waits to be written, if anything: a cache's records or a text.
using Content = std::variant<std::monostate, LatestRecords, std::shared_ptr<const std::string>>;

/// Waits for the write of a change: for one that succeeds, or for the first that is tried.
struct Waiter {
    uint64_t Generation = 0;
    bool AnyOutcome = false;
    std::function<void(bool written)> Done;
};

struct FileEntry {
    explicit FileEntry(std::string path) : Path(std::move(path)) {}

    const std::string Path;

    std::mutex Mutex;
    bool Loaded = false;
    /// Nothing for a missing or unreadable file.
    std::optional<PaymentRecords> Records;
    /// The content before the last change, whose memory the next change is copied into, so that a rewrite of a cache
    /// allocates and frees nothing on the caller's thread.
    std::optional<PaymentRecords> Spare;
    std::shared_ptr<const std::string> Text;

    std::mutex WriteMutex;
    std::condition_variable Idle;
    Content Pending;
    std::string Label;
    bool Running = false;
    /// Changes scheduled so far, the newest of them that is on disk, and the newest whose write has been tried: a write
    /// holds every change before it.
    uint64_t Scheduled = 0;
    uint64_t Written = 0;
    uint64_t Tried = 0;
    /// The last write failed: what it held waits in Pending for the next try. Tries that fail one after another are
    /// counted, so that a disk that stays full warns once and says when the write lands at last.
    bool Failed = false;
    uint64_t FailedTries = 0;
    std::vector<Waiter> Waiters;
    /// The records' stored form, kept between writes so that each rewrite encodes into memory already there; only the
    /// entry's one running writer touches it.
    Base::Bytes Encoded;
    /// The same with its sum, the last good copy's form.
    Base::Bytes Summed;
};

struct Registry {
    std::mutex Mutex;
    Base::StringMap<std::shared_ptr<FileEntry>> Files;
};

/// Run state: a fresh run reads every file from its disk again, as a new process would, rather than go on with what an
/// earlier run kept of a file of the same path.
Registry& Files() {
    static RunState<Registry> registry;
    return *registry;
}

bool RetryFailed();

/// Ticks while some write waits to be tried again.
Engine::PeriodicTimer& RetryTimer() {
    static Base::Immortal<Engine::PeriodicTimer> timer(RetryPeriod, [] {
        if (!RetryFailed()) {
            RetryTimer().Stop();
            // A write may have failed between the look and the stop, its own start of the timer then undone.
            if (RetryFailed()) {
                RetryTimer().Start();
            }
        }
    });
    return *timer;
}

std::shared_ptr<FileEntry> EntryOf(const std::string& path) {
    Registry& registry = Files();
    const std::lock_guard lock(registry.Mutex);
    std::shared_ptr<FileEntry>& entry = registry.Files[path];
    if (!entry) {
        entry = std::make_shared<FileEntry>(path);
    }
    return entry;
}

/// The content's stored form: the records as they are now, encoded into the entry's buffer, or the text as it stands.
/// The records hold at least every change scheduled before the writer took the content.
Base::ByteView StoredForm(FileEntry& entry, const Content& content) {
    if (std::holds_alternative<LatestRecords>(content)) {
        const std::lock_guard lock(entry.Mutex);
        EncodeInto(*entry.Records, entry.Encoded);
        return entry.Encoded;
    }
    return Base::AsBytes(*std::get<std::shared_ptr<const std::string>>(content));
}

void RunWriter(const std::shared_ptr<FileEntry>& entry) {
    for (;;) {
        Content content;
        std::string label;
        uint64_t generation = 0;
        {
            const std::lock_guard lock(entry->WriteMutex);
            if (std::holds_alternative<std::monostate>(entry->Pending)) {
                entry->Running = false;
                entry->Idle.notify_all();
                return;
            }
            content = std::exchange(entry->Pending, std::monostate());
            label = entry->Label;
            generation = entry->Scheduled;
        }
        bool written = true;
        try {
            // A folder in the file's place would refuse this write and every retry for ever: it is set aside.
            const Base::ByteView bytes = StoredForm(*entry, content);
            if (std::holds_alternative<LatestRecords>(content)) {
                // The copy first, so that whichever of the two a crash or a damage spoils, the other holds the
                // records as they were before this write or as they are after it.
                entry->Summed.assign(bytes.begin(), bytes.end());
                AppendSum(entry->Summed);
                Base::KeptFile::Write(LastGoodPath(entry->Path), entry->Summed);
            }
            Base::KeptFile::Write(entry->Path, bytes);
        } catch (const std::exception& error) {
            written = false;
            bool first = false;
            {
                const std::lock_guard lock(entry->WriteMutex);
                first = entry->FailedTries++ == 0;
            }
            if (first) {
                NYX_WARNING(Base::Format(
                    "{0}{1}", label.empty() ? Base::Format("[{0}]:SerializeObject error ", entry->Path) : label,
                    error.what()));
            }
        }
        std::vector<std::pair<std::function<void(bool)>, bool>> ready;
        bool retry = false;
        uint64_t failedTries = 0;
        {
            const std::lock_guard lock(entry->WriteMutex);
            entry->Tried = std::max(entry->Tried, generation);
            if (written) {
                entry->Written = std::max(entry->Written, generation);
                failedTries = std::exchange(entry->FailedTries, 0);
            } else if (std::holds_alternative<std::monostate>(entry->Pending)) {
                // Nothing newer replaces it: it waits to be tried again, not for the file's next change, which may
                // never come while the caller counts on it being kept.
                entry->Pending = std::move(content);
                entry->Failed = true;
                retry = true;
            }
            std::erase_if(entry->Waiters, [&](Waiter& waiter) {
                const uint64_t reached = waiter.AnyOutcome ? entry->Tried : entry->Written;
                if (waiter.Generation > reached) {
                    return false;
                }
                ready.emplace_back(std::move(waiter.Done), waiter.Generation <= entry->Written);
                return true;
            });
        }
        for (const auto& [done, onDisk] : ready) {
            done(onDisk);
        }
        if (failedTries > 0) {
            NYX_LOG("[{0}] is written after {1} failed tries.", entry->Path, static_cast<int64_t>(failedTries));
        }
        if (retry) {
            RetryTimer().Start();
            const std::lock_guard lock(entry->WriteMutex);
            if (entry->Failed) {
                entry->Running = false;
                entry->Idle.notify_all();
                return;
            }
            // A change came in meanwhile and found the writer still running: it is written next.
        }
    }
}

/// Starts the writer of each file whose last write failed; false when there was none.
bool RetryFailed() {
    std::vector<std::shared_ptr<FileEntry>> entries;
    {
        Registry& registry = Files();
        const std::lock_guard lock(registry.Mutex);
        for (const auto& [path, entry] : registry.Files) {
            entries.push_back(entry);
        }
    }
    bool any = false;
    for (const std::shared_ptr<FileEntry>& entry : entries) {
        const std::lock_guard lock(entry->WriteMutex);
        if (!entry->Failed) {
            continue;
        }
        any = true;
        if (!entry->Running) {
            entry->Failed = false;
            entry->Running = true;
            Base::ThreadPool::Post([entry] { RunWriter(entry); });
        }
    }
    return any;
}

/// Replaces what waits to be written; a writer that is running writes it next.
void Schedule(const std::shared_ptr<FileEntry>& entry, Content content, std::string label) {
    const std::lock_guard lock(entry->WriteMutex);
    entry->Pending = std::move(content);
    entry->Label = std::move(label);
    ++entry->Scheduled;
    entry->Failed = false;
    if (!entry->Running) {
        entry->Running = true;
        Base::ThreadPool::Post([entry] { RunWriter(entry); });
    }
}

/// The records a file holds; nothing when it is missing, cannot be decoded (which is logged as a warning) or holds no
/// list of records.
/// A folder in its place is set aside, and a file whose owner lost the right to read it is given it back.
std::optional<PaymentRecords> RecordsIn(const std::string& path, bool* whole = nullptr) {
    const std::optional<Base::Bytes> bytes = Base::KeptFile::Read(path);
    if (!bytes) {
        return std::nullopt;
    }
    if (whole) {
        *whole = IsWhole(*bytes);
    }
    try {
        return PayFiles::DecodeRecords(*bytes);
    } catch (const Base::Exception& error) {
        NYX_WARNING("[{0}]:DeserializeObject error {1}", path, error.Message());
    }
    return std::nullopt;
}

/// Under the entry's lock. A failure to read the disk leaves it unloaded, to be tried again.
void LoadRecords(FileEntry& entry) {
    if (entry.Loaded) {
        return;
    }
    // A cache may hold the only trace of a purchase the store has already consumed, so its last good copy is read too.
    // The copy is written first, so a whole one holds the records as the last write that was tried left them, the
    // cache's own or newer (a crash came between the two writes): it is read in the cache's stead. One that is not
    // whole may have a text changed within it that still decodes, which would bring back a record that no grant ever
    // removes: it is read only where the cache itself is missing or spoilt.
    std::optional<PaymentRecords> records = RecordsIn(entry.Path);
    std::optional<PaymentRecords> copy;
    bool whole = false;
    try {
        copy = RecordsIn(LastGoodPath(entry.Path), &whole);
    } catch (const Base::IOException& error) {
        if (!records) {
            throw;
        }
        NYX_WARNING("[{0}] has a last good copy that cannot be read: {1}", entry.Path, error.Message());
    }
    if (!records) {
        records = std::move(copy);
        if (records) {
            NYX_WARNING("[{0}] is read from its last good copy, {1} records.", entry.Path,
                        static_cast<int64_t>(records->size()));
        }
    } else if (copy && *copy != *records && !whole) {
        NYX_WARNING("[{0}] differs from its last good copy, which is not whole and not read.", entry.Path);
    } else if (copy && *copy != *records) {
        NYX_WARNING("[{0}] differs from its last good copy, which is read in its stead, {1} records.", entry.Path,
                    static_cast<int64_t>(copy->size()));
        records = std::move(copy);
    }
    entry.Records = std::move(records);
    entry.Loaded = true;
}

void LoadText(FileEntry& entry) {
    if (entry.Loaded) {
        return;
    }
    if (const std::optional<Base::Bytes> bytes = Base::KeptFile::Read(entry.Path)) {
        entry.Text = std::make_shared<const std::string>(Base::DecodeText(*bytes));
    }
    entry.Loaded = true;
}

} // namespace

std::optional<PaymentRecords> PayFiles::ReadRecords(const std::string& path) {
    const std::shared_ptr<FileEntry> entry = EntryOf(path);
    const std::lock_guard lock(entry->Mutex);
    LoadRecords(*entry);
    return entry->Records;
}

void PayFiles::UpdateRecords(const std::string& path, const RecordsChange& change) {
    const std::shared_ptr<FileEntry> entry = EntryOf(path);
    const std::lock_guard lock(entry->Mutex);
    LoadRecords(*entry);
    // The change edits a copy, so that one that declines or throws leaves the content as it was.
    std::optional<PaymentRecords>& records = entry->Spare;
    records = entry->Records;
    if (!change(records) || !records) {
        return;
    }
    std::swap(entry->Records, entry->Spare);
    Schedule(entry, LatestRecords(), {});
}

PayFiles::Removal PayFiles::RemoveRecord(const std::string& path, const std::string& orderId) {
    Removal removal = Removal::NoRecords;
    UpdateRecords(path, [&](std::optional<PaymentRecords>& records) {
        if (!records || records->empty()) {
            return false;
        }
        const auto found = std::ranges::find_if(*records, [&](const PaymentRecord& record) {
            const std::string* id = record.Find("order_id");
            return id && *id == orderId;
        });
        if (found == records->end()) {
            removal = Removal::NotFound;
            return false;
        }
        records->erase(found);
        removal = Removal::Removed;
        return true;
    });
    return removal;
}

std::optional<std::string> PayFiles::ReadText(const std::string& path) {
    const std::shared_ptr<FileEntry> entry = EntryOf(path);
    const std::lock_guard lock(entry->Mutex);
    LoadText(*entry);
    return entry->Text ? std::optional(*entry->Text) : std::nullopt;
}

void PayFiles::UpdateText(const std::string& path, const TextChange& change, std::string label) {
    const std::shared_ptr<FileEntry> entry = EntryOf(path);
    const std::lock_guard lock(entry->Mutex);
    LoadText(*entry);
    std::optional<std::string> text = entry->Text ? std::optional(*entry->Text) : std::nullopt;
    if (!change(text) || !text) {
        return;
    }
    auto snapshot = std::make_shared<const std::string>(std::move(*text));
    entry->Text = snapshot;
    Schedule(entry, std::move(snapshot), std::move(label));
}

namespace {

void AwaitWrite(const std::string& path, bool anyOutcome, std::function<void(bool written)> done) {
    const std::shared_ptr<FileEntry> entry = EntryOf(path);
    bool written = false;
    {
        const std::lock_guard lock(entry->WriteMutex);
        written = entry->Written >= entry->Scheduled;
        if (!written && (!anyOutcome || entry->Tried < entry->Scheduled)) {
            entry->Waiters.push_back({entry->Scheduled, anyOutcome, std::move(done)});
            return;
        }
    }
    done(written);
}

} // namespace

void PayFiles::WhenWritten(const std::string& path, std::function<void()> done) {
    AwaitWrite(path, false, [done = std::move(done)](bool) { done(); });
}

void PayFiles::WhenTried(const std::string& path, std::function<void(bool written)> done) {
    AwaitWrite(path, true, std::move(done));
}

void PayFiles::RetryFailedWrites() {
    RetryFailed();
}

void PayFiles::Flush() {
    RetryFailed();
    std::vector<std::shared_ptr<FileEntry>> entries;
    {
        Registry& registry = Files();
        const std::lock_guard lock(registry.Mutex);
        for (const auto& [path, entry] : registry.Files) {
            entries.push_back(entry);
        }
    }
    for (const std::shared_ptr<FileEntry>& entry : entries) {
        std::unique_lock lock(entry->WriteMutex);
        entry->Idle.wait(lock, [&] { return !entry->Running; });
    }
}

Base::Bytes PayFiles::EncodeRecords(const PaymentRecords& records) {
    Base::Bytes bytes;
    EncodeInto(records, bytes);
    return bytes;
}

std::optional<PaymentRecords> PayFiles::DecodeRecords(Base::ByteView bytes) {
    Base::BinaryReader in(bytes);
    if (Base::AsText(in.ReadBytes(FileMark.size())) != FileMark) {
        throw Base::InvalidDataException("The file holds no object graph.");
    }
    if (!in.ReadString().empty() || static_cast<Kind>(in.Read<uint8_t>()) != Kind::List) {
        return std::nullopt;
    }
    PaymentRecords records;
    for (size_t left = in.ReadCount(); left > 0; --left) {
        if (static_cast<Kind>(in.Read<uint8_t>()) != Kind::Map) {
            return std::nullopt;
        }
        PaymentRecord& record = records.emplace_back();
        for (size_t members = in.ReadCount(); members > 0; --members) {
            std::string key = in.ReadString();
            if (static_cast<Kind>(in.Read<uint8_t>()) != Kind::Text) {
                return std::nullopt;
            }
            record.Set(std::move(key), in.ReadString());
        }
    }
    return records;
}

} // namespace NYX
