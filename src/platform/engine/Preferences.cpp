#include "platform/engine/Preferences.h"

#include "base/Immortal.h"
#include "base/ScopeExit.h"
#include "base/codec/Compression.h"
#include "base/io/BinaryReader.h"
#include "base/io/BinaryWriter.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "platform/engine/Application.h"
#include "platform/engine/KeptWrites.h"
#include "platform/engine/Log.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <variant>

namespace Engine {
namespace {

// The file: the magic, the CRC-32 of the rest, then key, kind and value of each entry.
constexpr std::string_view Magic = "KVNPREF1";

enum Kind : uint8_t { IntKind, FloatKind, TextKind };
using Entry = std::variant<int32_t, float, std::string>;
using Entries = std::map<std::string, Entry, std::less<>>;

struct Store {
    std::mutex Mutex;
    /// The file that the values came from; empty while no folder is configured.
    std::string Path;
    Entries Values;
    bool Dirty = false;
    /// The last save failed and was logged: the next failures are not, until one succeeds.
    bool SaveFailing = false;
};

Store& TheStore() {
    static Base::Immortal<Store> s_Store;
    return *s_Store;
}

Base::Bytes Encode(const Entries& entries) {
    Base::BinaryWriter body;
    for (const auto& [key, entry] : entries) {
        body.WriteString(key);
        body.Write<uint8_t>(static_cast<uint8_t>(entry.index()));
        switch (entry.index()) {
        case IntKind:
            body.Write<int32_t>(std::get<IntKind>(entry));
            break;
        case FloatKind:
            body.Write<float>(std::get<FloatKind>(entry));
            break;
        default:
            body.WriteString(std::get<TextKind>(entry));
        }
    }
    Base::BinaryWriter file;
    file.WriteBytes(Base::AsBytes(Magic));
    file.Write<uint32_t>(Base::Crc32(body.Data()));
    file.WriteBytes(body.Data());
    return file.Take();
}

// Not ReadString: a value comes back byte for byte, whether or not it is UTF-8.
std::string ReadText(Base::BinaryReader& reader) {
    return std::string(reader.ReadStringView());
}

Entry ReadEntry(Base::BinaryReader& reader) {
    switch (reader.Read<uint8_t>()) {
    case IntKind:
        return reader.Read<int32_t>();
    case FloatKind:
        return reader.Read<float>();
    case TextKind:
        return ReadText(reader);
    default:
        throw Base::InvalidDataException("A value is of an unknown kind.");
    }
}

Entries Decode(Base::ByteView bytes) {
    Base::BinaryReader reader(bytes);
    if (Base::AsText(reader.ReadBytes(Magic.size())) != Magic) {
        throw Base::InvalidDataException("It is not a preferences file.");
    }
    if (const auto checksum = reader.Read<uint32_t>(); checksum != Base::Crc32(bytes.subspan(reader.Position()))) {
        throw Base::InvalidDataException("Its checksum does not match.");
    }
    Entries entries;
    while (!reader.AtEnd()) {
        std::string key = ReadText(reader);
        entries.insert_or_assign(std::move(key), ReadEntry(reader));
    }
    return entries;
}

/// The copy of the file as it was last saved, which stands in for a file that is damaged or gone.
std::string CopyOf(const std::string& path) {
    return path + ".last";
}

/// Reading throws; what was read and is not a whole file answers nothing, and the error. Rights taken from the file's
/// owner are given back: the file is ours, and the next save replaces it anyway.
std::optional<Entries> TryDecode(const std::string& path, std::string& error) {
    const std::optional<Base::Bytes> bytes = Base::KeptFile::Read(path);
    if (!bytes) {
        error = "It is gone.";
        return std::nullopt;
    }
    try {
        return Decode(*bytes);
    } catch (const Base::Exception& failure) {
        error = failure.Message();
        return std::nullopt;
    }
}

/// The copy of the last save, when it is there, can be read and is whole.
std::optional<Entries> ReadCopy(const std::string& copy) {
    if (!Base::File::Exists(copy)) {
        return std::nullopt;
    }
    std::string error;
    try {
        return TryDecode(copy, error);
    } catch (const Base::IOException&) {
        return std::nullopt;
    }
}

/// A folder in place of the file, or of its copy, holds nothing that the store wrote and would refuse every save, so
/// that nothing changed would outlast the run: it is set aside, as a damaged file is. Answers whether it was; one that
/// cannot be moved is left, and the saves that it refuses are logged.
bool SetAsideFolder(const std::string& path) noexcept {
    try {
        return Base::KeptFile::SetAsideUnlessFile(path);
    } catch (const Base::Exception&) {
        return false;
    }
}

/// Sets a file that cannot be read aside, as a damaged file is, and says what became of it.
std::string SetAsideUnreadable(const std::string& path) {
    try {
        Base::KeptFile::SetAside(path);
        return " It has been set aside.";
    } catch (const Base::IOException& failure) {
        return " It cannot be set aside either: " + failure.Message();
    }
}

/// A file that cannot be read at all is left as it is while the copy can be read in its place, as it may be sound.
/// When nothing whole can be read, the file is set aside and the store starts empty, so that every call still answers
/// and what is saved from now on outlasts the run: no failure to read is thrown. `stale` says that the file does not
/// hold what was read, which the next save is to write.
Entries Load(const std::string& path, std::string& complaint, bool& stale) {
    const std::string copy = CopyOf(path);
    try {
        // A folder that its owner may not enter hides both files, which the next save would then replace with nothing.
        Base::KeptFile::MendRights(path);
        // Either is written again by the next save.
        stale = SetAsideFolder(copy);
        if (SetAsideFolder(path)) {
            stale = true;
            complaint = "A folder stood in place of the preferences file '" + path + "' and has been set aside.";
        }
        std::string error;
        bool unreadable = false;
        if (Base::File::Exists(path)) {
            try {
                if (std::optional<Entries> entries = TryDecode(path, error)) {
                    return std::move(*entries);
                }
                Base::KeptFile::SetAside(path);
                complaint = "The preferences file '" + path + "' is damaged and has been set aside. " + error;
            } catch (const Base::IOException& failure) {
                unreadable = true;
                complaint = "The preferences file '" + path + "' cannot be read: " + failure.Message();
            }
        } else if (!Base::File::Exists(copy)) {
            if (!complaint.empty()) {
                complaint += " No copy of its last save is left: the store starts empty.";
            }
            return {};
        }
        std::optional<Entries> kept = ReadCopy(copy);
        if (!kept) {
            if (unreadable) {
                stale = true;
                complaint += SetAsideUnreadable(path);
            } else if (complaint.empty()) {
                complaint = "The preferences file '" + path + "' is gone.";
            }
            complaint += " No whole copy of its last save can be read: the store starts empty.";
            return {};
        }
        stale = true;
        complaint = (complaint.empty() ? "The preferences file '" + path + "' is gone." : complaint) +
                    " The copy of its last save is read instead.";
        return std::move(*kept);
    } catch (const Base::Exception& failure) {
        stale = true;
        complaint =
            "The preferences of '" + path + "' cannot be read, and the store starts empty: " + failure.Message();
        return {};
    }
}

constexpr std::string_view FileName = "/preferences.bin";

std::string FileIn(const std::string& folder) {
    return folder.empty() ? folder : folder + std::string(FileName);
}

/// The folder of a path that FileIn made.
std::string_view FolderOf(std::string_view path) noexcept {
    return path.substr(0, path.size() - std::min(path.size(), FileName.size()));
}

template <class Use>
auto WithStore(Use use) {
    // Logged once the lock is released, because a listener may read preferences.
    std::string complaint;
    const Base::ScopeExit report([&] {
        if (!complaint.empty()) {
            Log::Error(complaint);
        }
    });
    Store& store = TheStore();
    const std::lock_guard lock(store.Mutex);
    // Every read and write asks, so the folder is compared in place rather than copied and the file's name built.
    if (!Application::IsPersistentDataPath(FolderOf(store.Path))) {
        std::string path = Preferences::FilePath();
        bool stale = false;
        store.Values = Load(path, complaint, stale);
        store.Path = std::move(path);
        store.Dirty = stale;
    }
    return use(store);
}

template <class T>
T Read(std::string_view key, T fallback) {
    return WithStore([&](const Store& store) {
        const auto found = store.Values.find(key);
        const T* value = found == store.Values.end() ? nullptr : std::get_if<T>(&found->second);
        return value ? *value : fallback;
    });
}

void Write(std::string_view key, Entry entry) {
    WithStore([&](Store& store) {
        // Looked up by the view first, so that rewriting a key copies no text.
        auto place = store.Values.find(key);
        if (place == store.Values.end()) {
            store.Values.emplace(std::string(key), std::move(entry));
            store.Dirty = true;
            return;
        }
        store.Dirty |= place->second != entry;
        place->second = std::move(entry);
    });
}

} // namespace

int32_t Preferences::GetInt(std::string_view key, int32_t fallback) {
    return Read(key, fallback);
}

float Preferences::GetFloat(std::string_view key, float fallback) {
    return Read(key, fallback);
}

std::string Preferences::GetString(std::string_view key, std::string_view fallback) {
    return Read(key, std::string(fallback));
}

void Preferences::SetInt(std::string_view key, int32_t value) {
    Write(key, value);
}

void Preferences::SetFloat(std::string_view key, float value) {
    Write(key, value);
}

void Preferences::SetString(std::string_view key, std::string_view value) {
    Write(key, std::string(value));
}

bool Preferences::HasKey(std::string_view key) {
    return WithStore([&](const Store& store) { return store.Values.contains(key); });
}

void Preferences::DeleteKey(std::string_view key) {
    WithStore([&](Store& store) { store.Dirty |= store.Values.erase(std::string(key)) != 0; });
}

void Preferences::DeleteAll() {
    WithStore([](Store& store) { store.Dirty |= !std::exchange(store.Values, {}).empty(); });
}

bool Preferences::Save() {
    std::string complaint;
    const bool saved = WithStore([&](Store& store) {
        try {
            if (store.Path.empty()) {
                throw Base::IOException("the application has no persistent data folder.");
            }
            std::string why = "an earlier save waits for the disk.";
            bool landed = !Base::KeptFile::IsHeld(store.Path) && !Base::KeptFile::IsHeld(CopyOf(store.Path));
            if (store.Dirty) {
                const Base::Bytes file = Encode(store.Values);
                // Each write is whole, so at every moment one of the two holds a whole save, the newer one as a rule.
                // One that the disk refuses is held and tried again until it lands, so the changes are no longer
                // waiting for the next save, which may come only after a kill.
                landed = KeptWrites::WriteOrHold(store.Path, file, &why);
                landed = KeptWrites::WriteOrHold(CopyOf(store.Path), file, &why) && landed;
                store.Dirty = false;
            }
            if (landed) {
                store.SaveFailing = false;
                return true;
            }
            if (!std::exchange(store.SaveFailing, true)) {
                complaint = "Preferences cannot be saved, and are tried again until they are: " + why;
            }
            return false;
        } catch (const Base::IOException& error) {
            if (!std::exchange(store.SaveFailing, true)) {
                complaint = "Preferences cannot be saved, and are kept until a save succeeds: " + error.Message();
            }
            return false;
        }
    });
    // Once the lock is released, because a listener may read preferences.
    if (!complaint.empty()) {
        Log::Error(complaint);
    }
    return saved;
}

std::string Preferences::FilePath() {
    return FileIn(Application::PersistentDataPath());
}

} // namespace Engine
