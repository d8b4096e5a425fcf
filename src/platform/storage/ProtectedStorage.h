#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Engine {

/// Encrypts with a key that never leaves the application: AES-256-GCM, the key made on first use and kept in a file of
/// the persistent data folder that only its owner can read. Any thread.
class KeyStore {
public:
    /// Base64 text, different each time. Throws IOException when the key cannot be stored.
    [[nodiscard]] static std::string Protect(std::string_view plain);
    /// Nothing for a text that Protect did not make, that was changed since, or whose key is lost.
    [[nodiscard]] static std::optional<std::string> Unprotect(std::string_view text);
    /// Whether the text has Protect's form, which the Base64 of no UTF-8 text has.
    [[nodiscard]] static bool IsProtected(std::string_view text);

    [[nodiscard]] static std::string KeyPath();
};

/// Credentials by key, encrypted at rest. They share the file of Preferences, but not its keys. Any thread.
class ProtectedStorage {
public:
    /// Nothing when there is no value or it cannot be decrypted.
    [[nodiscard]] static std::optional<std::string> GetString(std::string_view key);
    static void SetString(std::string_view key, std::string_view value);
    static void DeleteKey(std::string_view key);
    /// Saves the plain preferences too, so a value that moves between the two does so in one step.
    static void Save();
};

} // namespace Engine
