/*
 * Plays the Discord and LINE sign-ins from scripts that are set in advance. A Discord client
 * copies its script when it is created, while Line reads its own at each Login or Logout, so a
 * change to Next reaches Line's next call but not an existing Discord client. Answers pass through
 * Repeat, which posts them to a worker as often as scripted. Discord's can also be held back until
 * AnswerHeld lets them go.
 */
#include "host/simulated/vendors/SignIn.h"

#include "base/text/Strings.h"
#include "host/simulated/DeviceThreads.h"
#include "platform/vendors/Vendor.h"

namespace Simulated {
namespace {

/// Runs `answer` on a worker as often as scripted.
void Repeat(const Repeats& times, const std::function<void()>& answer) {
    // With 0 nothing is posted, and the caller never hears back.
    for (int i = 0; i < times.Answers; ++i) {
        DeviceThreads::PostToWorker(answer);
    }
}

// Has to be owned by a shared_ptr, as CreateClient makes it: Authorize relies on weak_from_this,
// and without an owner its answers would do nothing.
class DiscordClient final : public Vendors::Discord::Client, public std::enable_shared_from_this<DiscordClient> {
public:
    explicit DiscordClient(Discord::Script script) : m_Script(std::move(script)) {}

    void AddLogCallback(std::function<void(const std::string&, Vendors::Discord::Severity)> callback,
                        Vendors::Discord::Severity) override {
        // The minimum severity is ignored; the one message this client logs is an Error.
        m_Log = std::move(callback);
    }
    void SetStatusChangedCallback(std::function<void(const std::string&, const std::string&, int)> callback) override {
        m_Status = std::move(callback);
    }
    Vendors::Discord::CodeVerifier CreateAuthorizationCodeVerifier() override {
        // Numbered per client, from "pkce-verifier-1", so that repeated sign-ins can be told
        // apart. The challenge stays the same.
        return {.Verifier = "pkce-verifier-" + std::to_string(++m_Verifiers), .Challenge = "pkce-challenge"};
    }
    void Authorize(const Vendors::Discord::AuthorizationArgs& args,
                   std::function<void(const Vendors::Discord::Result&, const std::string&, const std::string&)>
                       callback) override {
        // Noted before the script is looked at, so the call shows up even if its answer is held or
        // never comes.
        Discord::Instance()->Authorized(args);
        // Like Discord's own, a client that nobody keeps alive any more answers nothing.
        const auto answer = [weak = weak_from_this(), callback] {
            // Holding the client here keeps it alive until all its callbacks have run, even if one
            // of them drops the last outside reference.
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            // The order is fixed: status change first, then the log message of a failure, then the
            // callback with the result.
            if (self->m_Status) {
                self->m_Status(self->m_Script.Outcome.Successful ? "Ready" : "Disconnected",
                               self->m_Script.Outcome.Error, self->m_Script.Outcome.Successful ? 0 : 4);
            }
            if (!self->m_Script.Outcome.Successful && self->m_Log) {
                self->m_Log(self->m_Script.Outcome.Error, Vendors::Discord::Severity::Error);
            }
            callback(self->m_Script.Outcome, self->m_Script.Outcome.Successful ? self->m_Script.Code : "",
                     self->m_Script.RedirectUri);
        };
        if (m_Script.Held) {
            // Held as one entry however often it answers: with Times at 2, AnswerHeld releases
            // this entry once and Repeat then posts two answers.
            return Discord::Instance()->Hold([times = m_Script.Times, answer] { Repeat(times, answer); });
        }
        Repeat(m_Script.Times, answer);
    }

private:
    Discord::Script m_Script;
    int m_Verifiers = 0;
    std::function<void(const std::string&, Vendors::Discord::Severity)> m_Log;
    std::function<void(const std::string&, const std::string&, int)> m_Status;
};

} // namespace

std::shared_ptr<Vendors::Discord::Client> Discord::CreateClient() {
    return std::make_shared<DiscordClient>(Next.Read());
}

void Discord::AnswerHeld() {
    // Those held so far: one that an answer leads to waits for the next call.
    for (size_t held = m_Held.Count(); held > 0; --held) {
        (void)m_Held.AnswerOldest([](const std::function<void()>& answer) { answer(); });
    }
}

void Line::SetupSDK(const std::string& channelId, const std::string& universalLink) {
    Note("SetupSDK", channelId, universalLink);
}

void Line::Login(const std::vector<std::string>& scopes, std::function<void(const LoginAnswer&)> handler) {
    Note("Login", Base::Join(",", scopes));
    const Script script = Next.Read();
    // The job carries its own copy of the answer, so changing Next afterwards does not alter it.
    Repeat(script.Times, [handler, answer = script.Answer] { handler(answer); });
}

void Line::Logout(std::function<void(const std::optional<Error>&)> handler) {
    Note("Logout");
    const Script script = Next.Read();
    Repeat(script.Times, [handler, failure = script.LogoutFailure] { handler(failure); });
}

void InstallSignIn() {
    Vendors::Vendor<Vendors::Discord>::Install(Discord::Instance());
    Vendors::Vendor<Vendors::Line>::Install(Line::Instance());
}

} // namespace Simulated
