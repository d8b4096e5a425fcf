#pragma once

#include "devserver/Server.h"

#include <memory>
#include <string>

namespace DevServer {

/// The name service's "/ipallow": whether a game's players may log in from where they are. The answer is sealed with
/// AES-GCM under a key and nonce that the caller's own nonce gives, so only the asker can read it. Any thread; the
/// route outlives this object.
class IpAllow {
public:
    static constexpr const char* Route = "/ipallow";

    enum class Answer {
        Allow,
        Deny,
        /// The sealed object "{}", without a verdict.
        NoVerdict,
        /// A verdict whose tag does not match.
        BadTag,
    };

    /// Allows everyone until told otherwise.
    explicit IpAllow(Server& server);

    void SetAnswer(Answer answer);
    /// The nonces asked with so far, oldest first.
    [[nodiscard]] std::vector<std::string> Nonces() const;

    /// The reply to a caller that sent `nonce`: Base64 of the cipher text followed by the tag.
    [[nodiscard]] static std::string Seal(const std::string& plain, const std::string& nonce);

private:
    struct State;
    std::shared_ptr<State> m_State;
};

} // namespace DevServer
