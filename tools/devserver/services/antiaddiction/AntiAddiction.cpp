/*
 * Serves phone verification and real-name certification from one State that the route handlers and
 * the public methods share. A phone is proved either by a code from SendCode that VerifyCode then
 * checks, or by an operator token registered beforehand; both paths end in Verified, which issues
 * the token for the next step. Certification is separate and keeps its result by account. Handlers
 * and public methods take the one mutex, while the helpers Print, Verified and StateOf expect
 * their caller to hold it already.
 */
#include "devserver/services/antiaddiction/AntiAddiction.h"

#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/crypto/Digest.h"
#include "base/crypto/Random.h"
#include "base/text/Format.h"
#include "base/text/Parse.h"
#include "base/time/DateTime.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace DevServer {
namespace {

// These values go out as "error_code" in the reply body, so a client can tell the refusals apart
// by number.
constexpr int AgeUnder14 = 23102;
constexpr int BadIdentity = 23101;
constexpr int CodeLimit = 5020;
constexpr int WrongCode = 5021;
constexpr int UnknownToken = 5022;
constexpr int AdultAge = 18;
constexpr int YoungestAge = 14;
// The play time reported for whoever is not known to be an adult: one hour.
constexpr int64_t MinorPlaySeconds = 3600;

// Passes no HTTP status, unlike the 401 in Certification, so a client has to read "success" and
// "error_code" in the body to notice the failure.
Response Error(int code, const std::string& message) {
    return Response::Json(
        Base::Json::Write(Base::ValueMap{{"success", false}, {"error_code", code}, {"message", message}}));
}

/// Whole years from the birth date in an identity number to today; nothing for a number that holds none.
std::optional<int> AgeOf(const std::string& idNumber) {
    // The length check comes first because substr throws when its start lies beyond the end of the
    // text.
    if (idNumber.size() != 18) {
        return std::nullopt;
    }
    // The birth date sits at offsets 6 to 13 as year, month and day: "20080615" there means 15
    // June 2008.
    const auto year = Base::TryParse<int>(idNumber.substr(6, 4));
    const auto month = Base::TryParse<int>(idNumber.substr(10, 2));
    const auto day = Base::TryParse<int>(idNumber.substr(12, 2));
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) {
        return std::nullopt;
    }
    const Base::DateTime today = Base::DateTime::UtcNow();
    int age = today.Year() - *year;
    // The difference in years is one too high until the birthday has come round. Born 15 June 2008
    // and asked on 14 June 2024, 16 becomes 15; on 15 June it stays 16. Today is taken in UTC.
    if (today.Month() < *month || (today.Month() == *month && today.Day() < *day)) {
        --age;
    }
    return age;
}

} // namespace

// Held by shared pointer in each route as well as in the service object, so handlers can still run
// after that object is gone. The mutex guards all the other members.
struct AntiAddiction::State {
    mutable std::mutex Mutex;
    // The pending code by phone number; a new code replaces the old one, and a successful check
    // removes it.
    std::map<std::string, std::string> Codes;
    std::map<std::string, int> CodeCounts;
    std::map<std::string, std::string> OneClickTokens;
    // The certification reply by account, stored complete as it was built when the identity was
    // accepted.
    std::map<std::string, Base::ValueMap> Certified;
    std::vector<std::string> Lines;
    std::vector<std::string> Secrets;
    bool Holiday = true;
    bool PlayAllowTime = true;

    // Appends to Lines without locking, so the caller must hold Mutex; locking here again would
    // deadlock, as std::mutex is not recursive.
    void Print(std::string line) {
        std::fprintf(stdout, "antiaddiction: %s\n", line.c_str());
        std::fflush(stdout);
        Lines.push_back(std::move(line));
    }

    Response SendCode(const Request& request) {
        const std::string phone = request.Field("phone_number");
        if (phone.empty()) {
            return Error(400, "phone_number is missing");
        }
        const std::lock_guard lock(Mutex);
        // Counts before it compares, so with a limit of 5 the sixth request is refused. A refusal
        // leaves the code sent last in place, and that code can still be checked.
        if (++CodeCounts[phone] > CodesPerPhone) {
            return Error(CodeLimit, "too many codes for this phone");
        }
        // Four random bytes are joined into a 32-bit number, highest byte first, and reduced to
        // the range 0 to 999999.
        const Base::Bytes random = Base::RandomBytes(4);
        const uint32_t number =
            (uint32_t{random[0]} << 24 | uint32_t{random[1]} << 16 | uint32_t{random[2]} << 8 | uint32_t{random[3]}) %
            1'000'000;
        std::string code = std::to_string(number);
        // Restores the leading zeros that to_string drops, so 42 becomes "000042". The number has
        // at most six digits, so the subtraction cannot wrap.
        code.insert(0, 6 - code.size(), '0');
        Codes[phone] = code;
        Print(Base::Format("SMS code {0} to {1} for {2}", code, phone, request.Field("game_name")));
        return Response::Json(R"({"success":true})");
    }

    Response VerifyCode(const Request& request) {
        const std::lock_guard lock(Mutex);
        const auto found = Codes.find(request.Field("phone_number"));
        // An unknown phone and a wrong code get the same answer. A wrong code does not use up the
        // pending one.
        if (found == Codes.end() || found->second != request.Field("verification_code")) {
            return Error(WrongCode, "the code does not match");
        }
        // Copied before the erase, which destroys the map entry that found->first lives in.
        const std::string phone = found->first;
        Codes.erase(found);
        return Verified(phone, {{"success", true}});
    }

    /// The number's hash, which stands for the number from now on, and a token for the authorisation that follows.
    Response Verified(const std::string& phone, Base::ValueMap reply) {
        // 16 random bytes give 32 hexadecimal characters. The token is recorded in Secrets and
        // copied from there, so the list and the reply agree; Mutex must be held.
        const std::string token = Secrets.emplace_back(Base::ToHex(Base::RandomBytes(16)));
        reply.Set("phone_number_hash", PhoneHash(phone));
        reply.Set("verification_token", token);
        return Response::Json(Base::Json::Write(reply));
    }

    // Unlike a mailed code, the operator token stays registered after use and can be presented
    // again. The reply also carries the plain number, which the client did not send.
    Response VerifyOneClick(const Request& request) {
        const std::lock_guard lock(Mutex);
        const auto found = OneClickTokens.find(request.Field("token"));
        if (found == OneClickTokens.end()) {
            return Error(UnknownToken, "unknown operator token");
        }
        return Verified(found->second, {{"success", true}, {"phone_number", found->second}});
    }

    // Without an age the status is -1 and the player counts as a minor with 3600 seconds left; an
    // adult gets status 0 and 0 seconds, so "is_adult" must be read first. The two window flags
    // are copied from the current settings, hence the need for Mutex.
    Base::ValueMap StateOf(const std::optional<int>& age) const {
        const bool adult = age && *age >= AdultAge;
        return {{"fail_count", 0},
                {"status", age ? 0 : -1},
                {"is_adult", adult},
                {"play_left_seconds", adult ? 0 : MinorPlaySeconds},
                {"play_end_at", 0},
                {"is_holiday", Holiday},
                {"status_latest", age ? 0 : -1},
                {"is_play_allow_time", PlayAllowTime}};
    }

    Response Certification(const Request& request) {
        if (request.Header("Authorization").size() <= std::string_view("Bearer ").size()) {
            return Response::Json(R"({"message":"Unauthorized"})", 401);
        }
        const std::string account = request.Field("account_id");
        const std::lock_guard lock(Mutex);
        // GET only asks, and an account without a record gets the unknown state without one being
        // stored. Any other method submits an identity.
        if (request.Method == "GET") {
            const auto found = Certified.find(account);
            return Response::Json(Base::Json::Write(found != Certified.end() ? found->second : StateOf(std::nullopt)));
        }
        const std::optional<int> age = AgeOf(request.Field("id_num"));
        if (!age || request.Field("id_name").empty()) {
            return Error(BadIdentity, "the identity does not check out");
        }
        // Refused before anything is stored, so an earlier certification of the account survives.
        // Exactly 14 passes.
        if (*age < YoungestAge) {
            return Error(AgeUnder14, "under 14");
        }
        Certified[account] = StateOf(age);
        return Response::Json(Base::Json::Write(Certified[account]));
    }
};

// Each route captures the shared State and a pointer to the member function that answers it, never
// this object.
AntiAddiction::AntiAddiction(Server& server) : m_State(std::make_shared<State>()) {
    const auto route = [&](const char* path, Response (State::*handler)(const Request&)) {
        server.Route(std::string(Root) + path,
                     [state = m_State, handler](const Request& request) { return (*state.*handler)(request); });
    };
    route("/sms/verification/code", &State::SendCode);
    route("/sms/verify/verification/code", &State::VerifyCode);
    route("/verify/oneclicklogin/token", &State::VerifyOneClick);
    route("/account/idcard/authentication", &State::Certification);
}

// Also empty once VerifyCode has accepted the code, since that removes it.
std::optional<std::string> AntiAddiction::LastCode(const std::string& phone) const {
    const std::lock_guard lock(m_State->Mutex);
    const auto found = m_State->Codes.find(phone);
    return found != m_State->Codes.end() ? std::optional(found->second) : std::nullopt;
}

// The same number gives the same hash on each call: "ph" followed by the first 24 hexadecimal
// digits of its SHA-256, 26 characters in all.
std::string AntiAddiction::PhoneHash(const std::string& phone) {
    return "ph" + Base::ToHex(Base::Sha256(Base::AsBytes(phone))).substr(0, 24);
}

std::vector<std::string> AntiAddiction::Secrets() const {
    const std::lock_guard lock(m_State->Mutex);
    return m_State->Secrets;
}

std::vector<std::string> AntiAddiction::Log() const {
    const std::lock_guard lock(m_State->Mutex);
    return m_State->Lines;
}

// Registering a token again points it at the new phone.
void AntiAddiction::AddOneClickToken(std::string token, std::string phone) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->OneClickTokens[std::move(token)] = std::move(phone);
}

// Affects replies built from now on; those already stored for certified accounts keep the flags
// they were built with.
void AntiAddiction::SetMinorWindow(bool holiday, bool playAllowTime) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Holiday = holiday;
    m_State->PlayAllowTime = playAllowTime;
}

} // namespace DevServer
