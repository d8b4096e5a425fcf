#pragma once

#include "base/Immortal.h"
#include "base/Value.h"
#include "base/async/Routine.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NYX {

/// One text into several languages.
struct TranslationRequest {
    std::optional<std::string> sourceText;
    /// Translated into in this order.
    std::optional<std::vector<std::string>> destinationLanguages;
    /// One language code of the source text, when it is known.
    std::optional<std::string> sourceLanguages;

    TranslationRequest() = default;
    TranslationRequest(std::optional<std::string> text, std::optional<std::vector<std::string>> languages,
                       std::optional<std::string> sourceLanguage = std::nullopt)
        : sourceText(std::move(text)), destinationLanguages(std::move(languages)),
          sourceLanguages(std::move(sourceLanguage)) {}
};

/// One language's result. Unset texts are none.
struct TranslationResponseItem {
    /// True only when this language's reply was read.
    bool suceeded = false;
    /// As the server detected it.
    std::optional<std::string> sourceLanguage;
    std::optional<std::string> soureceText;
    std::optional<std::string> destinationLanguage;
    /// "translation error!" when the request or its reply failed.
    std::optional<std::string> destinationText;
    /// Why the request was refused before anything was sent.
    std::optional<std::string> errorMessage;
};

/// Requested is true once every language has replied, however each one fared.
using TranslationResponse =
    std::function<void(bool requested, const std::vector<TranslationResponseItem>& responseList)>;

/// Translates one text into a list of languages, one request each, and answers once all have replied. Main thread.
class TranslationManager {
public:
    static constexpr const char* ErrorText = "translation error!";

    [[nodiscard]] static TranslationManager& Instance();
    [[nodiscard]] static TranslationManager& sharedManager() { return Instance(); }

    /// Refusals and a closed service answer before the call returns; an empty `response` sends nothing.
    void Request(const std::optional<TranslationRequest>& request, TranslationResponse response);

    /// Reads one language's reply into `item`: its first translation's text and detected language. Throws
    /// std::exception where the reply holds no first translation that is an object.
    static void ReadReply(const std::optional<std::string>& data, TranslationResponseItem& item);

private:
    TranslationManager() = default;
    friend class Base::Immortal<TranslationManager>;
};

/// One text into one language.
class SDKTranslate {
public:
    /// One translation in a reply. Texts that the entry lacks are empty.
    struct TranslationResponseItem {
        std::optional<std::string> translatedText;
        std::optional<std::string> destinationLanguage;
        std::optional<std::string> translateChannel;
        std::optional<std::string> sourceLanguage;

        TranslationResponseItem() = default;
        /// From nothing all four stay unset.
        explicit TranslationResponseItem(const Base::ValueMap* entry);
    };

    struct Response {
        /// False until the reply was read whole.
        bool success = false;
        std::optional<std::string> errorMessage;
        /// As the request gave them.
        std::optional<std::string> sourceLanguage;
        std::optional<std::string> soureceText;
        /// By destination language. Entries read before a failure stay.
        std::optional<std::map<std::string, TranslationResponseItem>> result;
    };

    struct Request {
        std::optional<std::string> sourceText;
        std::optional<std::string> destinationLanguage;
        std::optional<std::string> sourceLanguage;
        std::optional<std::string> format;
        /// Set by the stepped form when it ends.
        std::shared_ptr<Response> response;
    };

    using TranslateCallback = std::function<void(bool success, const std::string& message, const std::string& data)>;
    using TranslateResponse = std::function<void(const Response& response)>;

    SDKTranslate() = delete;

    /// Hands back the server's raw reply, always through the main thread's queue. Nothing is checked first.
    static void Translate(const std::optional<std::string>& sourceText,
                          const std::optional<std::string>& destinationLanguage, TranslateCallback callback,
                          const std::optional<std::string>& sourceLanguage = std::nullopt,
                          const std::optional<std::string>& format = std::nullopt);
    /// Refusals answer before the call returns.
    static void Translate(const std::shared_ptr<const Request>& request, TranslateResponse callback);
    /// Reads a successful reply's translations into `response`, by language. Success once every entry was read; an
    /// entry that is no object, or a language translated twice, ends the reading with an error message.
    static void ReadReply(const std::string& data, Response& response);
    /// Stepped once per frame; `request->response` is set when it ends.
    [[nodiscard]] static Base::Routine Translate(std::shared_ptr<Request> request);
};

} // namespace NYX
