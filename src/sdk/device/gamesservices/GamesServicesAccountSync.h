#pragma once

#include <functional>
#include <optional>
#include <string>

namespace NYX {

/// Keeps a copy of the anonymous account's id in the player's Play Games saved game "nyx_account", signed so that a
/// copy from elsewhere is not taken for it, so that a reinstall or a new phone finds the same account. When the game
/// has no saved games set up, the cloud is left alone for 7 days. Any thread; answers come on the main thread.
class GamesServicesAccountSync {
public:
    enum class PgsFlowState { Idle, SigningIn, Loading, Ready, Failed };

    static constexpr const char* ACCOUNT_SLOT = "nyx_account";
    static constexpr const char* PREFS_SNAPSHOT_UNAVAILABLE_UNTIL = "nyx_pgs_snapshot_unavailable_until";
    static constexpr double SNAPSHOT_RETRY_INTERVAL_DAYS = 7.0;

    GamesServicesAccountSync() = delete;

    /// Signs in and loads the saved id, unless a flow has already begun.
    static void StartPgsFlow();
    /// Starts afresh, unless a flow is signing in or loading.
    static void ReloadPgsFlow();
    [[nodiscard]] static PgsFlowState GetPgsFlowState();
    /// The saved id once the flow is Ready; nothing in any other state, or when the saved game held none.
    [[nodiscard]] static std::optional<std::string> GetPgsUdid();
    /// Saves the id, unless it is empty or saved games are marked unavailable.
    static void WriteUdidToPgs(const std::string& udid);
    /// Asks the player which account to keep; `onResolved` hears true for the saved one. A Java failure is thrown.
    static void PromptConflict(const std::string& localId, const std::string& pgsId,
                               std::function<void(bool useRemote)> onResolved);

    /// The saved game's content for an id: compact JSON of the id and its signature.
    [[nodiscard]] static std::string Pack(const std::string& udid);
    /// The id in a loaded saved game, given as Base64; nothing when it is empty, damaged or wrongly signed.
    [[nodiscard]] static std::optional<std::string> Unpack(const std::string& base64);
};

} // namespace NYX
