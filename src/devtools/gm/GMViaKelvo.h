#pragma once

#include "devtools/gm/GMResult.h"

#include <chrono>
#include <optional>
#include <string>

namespace Q9 {

/// Sends GM commands, with the current player, to the GM web service of the current environment.
/// Main thread only.
class GMViaKelvo final : public IGMService {
public:
    static constexpr const char* TokenFileName = "gm.token";
    /// How long a command waits for the service. One that holds the connection open answers the command with the
    /// engine's time-out error, so that the console is never left waiting; tests shorten it.
    static inline std::chrono::milliseconds Patience = std::chrono::seconds(30);

    /// The text of the token file in the persistent data folder, read once and kept for the run; empty without a
    /// file. People supply the file by hand, so it is read as it stands.
    [[nodiscard]] static const std::string& AuthorizationToken();
    /// Writes the file, readable by this user alone, when the token changes.
    static void SetAuthorizationToken(const std::string& token);

    /// Faults when the service's answer is not its JSON record.
    Base::Task<GMResultPtr> Request(std::string command, std::vector<std::string> args) override;

    /// The answer text of `serverId`'s entry in the service's reply; empty without one. Throws FormatException for
    /// a reply that is not JSON or has no "data" list.
    [[nodiscard]] static std::string ReadResult(std::string_view response, int32_t serverId);
};

} // namespace Q9
