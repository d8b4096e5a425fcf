/*
 * Checks chat text against two word lists and answers with the masked text, the words hit and two
 * verdicts. The route passes a POST to Answer, which asks the gateway for the character, then
 * masks a copy and judges the original. The lists live in a shared State whose mutex Answer and
 * SetWords both take, so they can be replaced while requests run.
 */
#include "devserver/services/filter/FilterService.h"

#include "base/Value.h"
#include "base/codec/Json.h"
#include "base/text/Strings.h"

#include <algorithm>
#include <mutex>

namespace DevServer {

struct FilterService::State {
    std::mutex Mutex;
    std::vector<std::string> Banned{"darn", "scam"};
    std::vector<std::string> Toxic{"idiot"};
    // Not owned; the gateway has to outlive the route that uses it.
    Gateway* Tokens = nullptr;

    /// Masks every occurrence of each word and answers the words that occurred, in list order.
    Base::ValueList Mask(std::string& text) const {
        Base::ValueList hits;
        // Searching happens in a lower-case copy made before any masking, so stars put in for one
        // word do not hide an overlapping one. The offsets carry over to text because both have
        // the same length.
        const std::string lower = Base::ToLower(text);
        const auto mask = [&](const std::string& word) {
            bool hit = false;
            // An empty word is skipped, since it would match without moving on and loop for ever.
            // Otherwise the search resumes behind the match: "aa" in "aaa" is found once.
            for (size_t at = word.empty() ? std::string::npos : lower.find(Base::ToLower(word));
                 at != std::string::npos; at = lower.find(Base::ToLower(word), at + word.size())) {
                // One star replaces each byte, so the length stays: "A SCAM" becomes "A ****", and
                // the hit is reported as "scam", the way the list spells it.
                std::fill_n(text.begin() + static_cast<std::ptrdiff_t>(at), word.size(), '*');
                hit = true;
            }
            if (hit) {
                hits.emplace_back(word);
            }
            return hit;
        };
        for (const std::string& word : Banned) {
            mask(word);
        }
        for (const std::string& word : Toxic) {
            mask(word);
        }
        return hits;
    }

    Response Answer(const Request& request) {
        if (Tokens->CharacterOf(request).empty()) {
            return Response::Json(
                Base::Json::Write(Base::ValueMap{{"error_code", 401}, {"error_msg", "invalid token"}}), 401);
        }
        const std::string origin = request.Field("content");
        std::string filtered = origin;
        // Held until the reply is built, so that masking and the toxic check below see the same
        // lists.
        const std::lock_guard lock(Mutex);
        const Base::ValueList hits = Mask(filtered);
        // Looks the hits up in Toxic, so a word on both lists counts as toxic too.
        const bool toxic = std::ranges::any_of(
            hits, [this](const Base::Value& hit) { return std::ranges::find(Toxic, hit.AsText()) != Toxic.end(); });
        const std::string lower = Base::ToLower(origin);
        // Judged on the original text; a link sets the flag but is neither masked nor listed as a
        // hit.
        const bool advert = lower.find("http://") != std::string::npos || lower.find("https://") != std::string::npos ||
                            lower.find("www.") != std::string::npos;
        return Response::Json(Base::Json::Write(Base::ValueMap{{"origin_content", origin},
                                                               {"after_filter_content", filtered},
                                                               {"hit_key_word", hits},
                                                               {"nlp_check_is_toxic", toxic},
                                                               {"nlp_check_is_advertisement", advert},
                                                               {"set", request.Field("set")},
                                                               {"stype", request.Field("stype")}}));
    }
};

FilterService::FilterService(Server& server, Gateway& gateway) : m_State(std::make_shared<State>()) {
    m_State->Tokens = &gateway;
    server.Route("/cproxyapi/filter/content", [shared = m_State](const Request& request) {
        return request.Method == "POST" ? shared->Answer(request)
                                        : Response::Json(R"({"error_code":405,"error_msg":"only POST"})", 405);
    });
}

// Replaces both lists under one lock, so a request sees either the old pair or the new one. Empty
// lists turn masking off.
void FilterService::SetWords(std::vector<std::string> banned, std::vector<std::string> toxic) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Banned = std::move(banned);
    m_State->Toxic = std::move(toxic);
}

} // namespace DevServer
