// The encrypted credential store: its key file, and the sealed texts kept in the preferences. A key file of any bytes
// still protects and opens a credential, and a sealed text the key did not make opens nothing. The first byte picks
// which the rest is: the key file, a sealed text as it is kept, or the Base64 of a sealed text after its marker.
#include "../Fuzz.h"
#include "Folder.h"
#include "base/codec/Encoding.h"
#include "base/io/File.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/storage/ProtectedStorage.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace {

using Engine::KeyStore;
using Engine::ProtectedStorage;
using Fuzz::Require;

constexpr std::string_view Credential = "refresh-token";

/// An empty data folder with a key of its own, so that a sealed text of the fuzzer's cannot be one that key made.
void Fresh() {
    (void)Fuzz::FreshDataFolder("credentials");
    (void)KeyStore::Protect("warm");
}

void KeyFile(const std::string& bytes) {
    Fresh();
    Base::File::WriteAtomic(KeyStore::KeyPath(), bytes);
    ProtectedStorage::SetString("token", Credential);
    Require(ProtectedStorage::GetString("token") == Credential);
    Require(Base::File::ReadBytes(KeyStore::KeyPath()).size() == 32);
}

void Sealed(const std::string& text) {
    Fresh();
    (void)KeyStore::IsProtected(text);
    Require(!KeyStore::Unprotect(text));
    Engine::Preferences::SetString("protected:token", text);
    Require(!ProtectedStorage::GetString("token"));
}

void SealedInBase64(const std::string& bytes) {
    Sealed("/0sB" + Base::ToBase64(Base::AsBytes(bytes)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine::Log::SetConsoleEnabled(false);
    static constexpr Fuzz::Reader Readers[] = {KeyFile, Sealed, SealedInBase64};
    return Fuzz::Pick(data, size, Readers);
}
