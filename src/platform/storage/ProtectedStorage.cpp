#include "platform/storage/ProtectedStorage.h"

#include "base/Immortal.h"
#include "base/codec/Encoding.h"
#include "base/crypto/Aes.h"
#include "base/crypto/Random.h"
#include "base/io/BinaryReader.h"
#include "base/io/BinaryWriter.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "platform/engine/Application.h"
#include "platform/engine/KeptWrites.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"

#include <filesystem>
#include <mutex>

namespace Engine {
namespace {

namespace fs = std::filesystem;

constexpr size_t KeySize = 32;
constexpr size_t NonceSize = 12;
// The Base64 of FF 4B 01, the last being the format's version. No UTF-8 text holds the byte FF.
constexpr std::string_view Marker = "/0sB";

std::string KeyFolder() {
    return Application::PersistentDataPath() + "/keystore";
}

/// Empty when there is none. One of the wrong size opens nothing, so it counts as none. The folder and the key are
/// ours alone: rights taken from their owner are given back, and a folder in place of the key is set aside. Throws
/// IOException for a key that still cannot be read.
Base::Bytes ReadKey() {
    Base::Directory::MendRights(KeyFolder());
    const std::optional<Base::Bytes> key = Base::KeptFile::Read(KeyStore::KeyPath());
    return key && key->size() == KeySize ? *key : Base::Bytes();
}

void Restrict(const std::string& path, fs::perms permissions) {
    std::error_code error;
    fs::permissions(path, permissions, error);
    if (error) {
        Base::ThrowFileError(error.value(), path);
    }
}

/// `complaint` hears what the disk refused, to be logged once the lock is released: a listener may use the store.
Base::Bytes ReadOrMakeKey(std::string& complaint) {
    static Base::Immortal<std::mutex> s_Mutex;
    const std::lock_guard lock(*s_Mutex);
    Base::Bytes key;
    try {
        key = ReadKey();
    } catch (const Base::IOException&) {
        // What nothing can read opens nothing either; kept aside, it no longer stops every later credential.
        Base::KeptFile::SetAside(KeyStore::KeyPath());
    }
    if (key.empty()) {
        // The folder is closed first, so that not even the key's name is within another user's reach. A file in its
        // place is set aside. A full disk may refuse the folder too; the held write makes it, as closed.
        try {
            if (!Base::Directory::Exists(KeyFolder())) {
                Base::KeptFile::SetAside(KeyFolder());
                Base::Directory::Create(KeyFolder());
            }
            Restrict(KeyFolder(), fs::perms::owner_all);
        } catch (const Base::IOException& error) {
            complaint = "The folder of the credentials key waits for the disk: " + error.Message();
        }
        key = Base::RandomBytes(KeySize);
        // A key that the disk refuses is held and read in the file's stead, so that what it seals now opens once it
        // lands, soon after there is space again, and not only from the next key made.
        std::string why;
        if (!KeptWrites::WriteOrHold(KeyStore::KeyPath(), key, &why, Base::FileRights::OwnerOnly)) {
            complaint = "The credentials key waits for the disk, and is written once it can be: " + why;
        }
    }
    return key;
}

Base::Bytes ReadOrMakeKey() {
    std::string complaint;
    Base::Bytes key = ReadOrMakeKey(complaint);
    if (!complaint.empty()) {
        Log::Warning(complaint);
    }
    return key;
}

std::string PreferenceKey(std::string_view key) {
    return "protected:" + std::string(key);
}

} // namespace

std::string KeyStore::Protect(std::string_view plain) {
    const Base::Bytes nonce = Base::RandomBytes(NonceSize);
    Base::BinaryWriter sealed;
    sealed.WriteBytes(nonce);
    sealed.WriteBytes(Base::Aes::EncryptGcm(ReadOrMakeKey(), nonce, Base::AsBytes(plain)));
    return std::string(Marker) + Base::ToBase64(sealed.Data());
}

std::optional<std::string> KeyStore::Unprotect(std::string_view text) {
    if (!IsProtected(text)) {
        return std::nullopt;
    }
    try {
        const Base::Bytes sealed = Base::FromBase64(text.substr(Marker.size()));
        Base::BinaryReader reader(sealed);
        const Base::ByteView nonce = reader.ReadBytes(NonceSize);
        return std::string(Base::AsText(Base::Aes::DecryptGcm(ReadKey(), nonce, reader.ReadBytes(reader.Remaining()))));
    } catch (const Base::Exception&) {
        return std::nullopt;
    }
}

bool KeyStore::IsProtected(std::string_view text) {
    return text.starts_with(Marker);
}

std::string KeyStore::KeyPath() {
    return KeyFolder() + "/master.key";
}

std::optional<std::string> ProtectedStorage::GetString(std::string_view key) {
    return KeyStore::Unprotect(Preferences::GetString(PreferenceKey(key)));
}

void ProtectedStorage::SetString(std::string_view key, std::string_view value) {
    Preferences::SetString(PreferenceKey(key), KeyStore::Protect(value));
}

void ProtectedStorage::DeleteKey(std::string_view key) {
    Preferences::DeleteKey(PreferenceKey(key));
}

void ProtectedStorage::Save() {
    Preferences::Save();
}

} // namespace Engine
