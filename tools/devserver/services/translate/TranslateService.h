#pragma once

#include "devserver/Server.h"
#include "devserver/services/Gateway.h"

#include <memory>
#include <string>

namespace DevServer {

/// The translate server, at "/translate/translate": "q" into the language "target" from a phrase book, one
/// translation per request. A phrase the book lacks comes back as it is; a language it does not speak is refused with
/// status 400. The source language is "source" when given, else the book's language of the phrase, else "en".
/// Character tokens only. Any thread; the route outlives this object.
class TranslateService {
public:
    TranslateService(Server& server, Gateway& gateway);

    /// Adds the phrase in two languages, and the target language to those spoken.
    void AddPhrase(const std::string& sourceLanguage, const std::string& text, const std::string& targetLanguage,
                   const std::string& translation);

private:
    struct State;
    std::shared_ptr<State> m_State;
};

} // namespace DevServer
