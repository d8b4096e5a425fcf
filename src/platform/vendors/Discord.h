#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Vendors {

/// The Discord social SDK, for sign-in only. A client answers on threads of its own, and must be kept alive until it
/// has answered.
class Discord {
public:
    enum class Severity { Verbose, Info, Warning, Error, None };

    /// A PKCE pair: the verifier stays with us, the challenge goes to Discord.
    struct CodeVerifier {
        std::string Verifier;
        std::string Challenge;
    };

    struct AuthorizationArgs {
        uint64_t ClientId = 0;
        std::string Scopes;
        std::string CodeChallenge;
    };

    struct Result {
        bool Successful = false;
        /// Empty on success.
        std::string Error;
    };

    class Client {
    public:
        virtual ~Client() = default;

        virtual void AddLogCallback(std::function<void(const std::string& message, Severity severity)> callback,
                                    Severity minimum) = 0;
        /// `error` is empty unless the change was caused by one.
        virtual void SetStatusChangedCallback(
            std::function<void(const std::string& status, const std::string& error, int errorCode)> callback) = 0;
        [[nodiscard]] virtual CodeVerifier CreateAuthorizationCodeVerifier() = 0;
        virtual void
        Authorize(const AuthorizationArgs& args,
                  std::function<void(const Result& result, const std::string& code, const std::string& redirectUri)>
                      callback) = 0;
    };

    virtual ~Discord() = default;

    [[nodiscard]] virtual std::shared_ptr<Client> CreateClient() = 0;
};

} // namespace Vendors
