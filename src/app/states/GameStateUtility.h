#pragma once

namespace KVN::GameState {

class GameStateUtility {
public:
    /// Set by the game code while the new-player tutorial runs.
    [[nodiscard]] static bool IsInNewbieFTE() noexcept { return s_IsInNewbieFTE; }
    static void SetIsInNewbieFTE(bool running) noexcept { s_IsInNewbieFTE = running; }

private:
    static inline bool s_IsInNewbieFTE = false;
};

} // namespace KVN::GameState
