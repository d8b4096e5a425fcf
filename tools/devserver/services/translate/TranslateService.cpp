#include "devserver/services/translate/TranslateService.h"

#include "base/Value.h"
#include "base/codec/Json.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace DevServer {
namespace {

Response Refusal(int status, std::string_view message) {
    return Response::Json(Base::Json::Write(Base::ValueMap{{"error_code", status}, {"error_msg", message}}), status);
}

} // namespace

struct TranslateService::State {
    std::mutex Mutex;
    std::set<std::string> Languages{"en", "de", "fr", "es", "ja", "zh"};
    /// (target language, phrase) to (its language, translation).
    std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> Book;
    Gateway* Tokens = nullptr;

    Response Answer(const Request& request) {
        if (request.Method != "POST") {
            return Refusal(405, "only POST");
        }
        if (Tokens->CharacterOf(request).empty()) {
            return Refusal(401, "invalid token");
        }
        const std::string text = request.Field("q");
        const std::string target = request.Field("target");
        const std::lock_guard lock(Mutex);
        if (!Languages.contains(target)) {
            return Refusal(400, "unsupported target language: " + target);
        }
        std::string source = request.Field("source");
        std::string translated = text;
        if (const auto found = Book.find({target, text}); found != Book.end()) {
            translated = found->second.second;
            if (source.empty()) {
                source = found->second.first;
            }
        }
        Base::ValueMap translation{{"translatedText", translated},
                                   {"detectedSourceLanguage", source.empty() ? "en" : source},
                                   {"translator", "phrasebook"},
                                   {"language", target}};
        return Response::Json(Base::Json::Write(
            Base::ValueMap{{"data", Base::ValueMap{{"translations", Base::ValueList{std::move(translation)}}}}}));
    }
};

TranslateService::TranslateService(Server& server, Gateway& gateway) : m_State(std::make_shared<State>()) {
    m_State->Tokens = &gateway;
    server.Route("/translate/translate",
                 [shared = m_State](const Request& request) { return shared->Answer(request); });
}

void TranslateService::AddPhrase(const std::string& sourceLanguage, const std::string& text,
                                 const std::string& targetLanguage, const std::string& translation) {
    const std::lock_guard lock(m_State->Mutex);
    m_State->Languages.insert(targetLanguage);
    m_State->Book[{targetLanguage, text}] = {sourceLanguage, translation};
}

} // namespace DevServer
