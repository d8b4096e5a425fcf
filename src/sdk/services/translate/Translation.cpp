/*
 * Sends text to the translate service through a character-authenticated POST and turns the JSON
 * replies into result objects. Both entries build their parameters and open the reply's "data" /
 * "translations" list with the same helpers, then read the entries in their own ways.
 * TranslationManager sends one request per target language and answers once, when the last reply
 * is in; SDKTranslate sends one request and files the translations by language. The coroutine form
 * of SDKTranslate wraps the callback form and polls the request object for the answer.
 */
#include "sdk/services/translate/Translation.h"

#include "base/Exception.h"
#include "base/Immortal.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"

#include <stdexcept>

namespace NYX {
namespace {

constexpr const char* TranslatePath = "/translate";

// Missing and empty text count alike; text made only of spaces is not blank.
bool IsBlank(const std::optional<std::string>& text) {
    return !text || text->empty();
}

/// The parameters both entries send; the optional ones only when they are not blank.
Base::ValueMap TranslateParameters(const std::optional<std::string>& text, const std::string& target,
                                   const std::optional<std::string>& source,
                                   const std::optional<std::string>& format = std::nullopt) {
    Base::ValueMap param;
    // A missing text goes out as an empty "q". Only the SDKTranslate entry that takes plain
    // strings can get here with one, as the others refuse blank text first.
    param.Set("q", text.value_or(""));
    param.Set("target", target);
    if (!IsBlank(source)) {
        param.Set("source", *source);
    }
    if (!IsBlank(format)) {
        param.Set("format", *format);
    }
    return param;
}

// Owns the parsed body, and Translations() returns a reference into it. Keep the object in a named
// local for as long as the list is read; calling Translations() on a temporary would leave the
// reference dangling.
struct ParsedReply {
    std::optional<Base::ValueMap> Body;

    /// Throws where the body, its "data" or its "translations" is missing or of the wrong kind.
    [[nodiscard]] const Base::ValueList& Translations() const {
        if (!Body) {
            throw std::runtime_error("the reply is no JSON object");
        }
        const Base::Value* data = Body->Find("data");
        if (!data || !data->IsMap()) {
            throw std::runtime_error("the reply has no \"data\" object");
        }
        const Base::Value* list = data->Find("translations");
        if (!list || !list->IsList()) {
            throw std::runtime_error("the reply's \"data\" has no \"translations\" list");
        }
        return list->AsList();
    }
};

// Absent text yields no body, so the failure surfaces as an exception from the later
// Translations() call, inside the reader's error handling.
ParsedReply Parse(const std::optional<std::string>& data) {
    return {data ? CommonUtil::String2dict(*data) : std::nullopt};
}

// A value of another kind, such as a number, reads as absent instead of failing the whole reply.
std::optional<std::string> TextOrNone(const Base::ValueMap& entry, std::string_view key) {
    const Base::Value* value = entry.Find(key);
    return value && value->IsText() ? std::optional(value->AsText()) : std::nullopt;
}

/// Progress of one TranslationManager request.
struct ManagerContext {
    TranslationResponse Response;
    // Filled in order of arrival, which may differ from the order of the requested languages;
    // destinationLanguage tells the items apart.
    std::vector<TranslationResponseItem> Items;
    size_t Languages = 0;
    size_t Replies = 0;
};

// Settles one item whatever the outcome. A failed request and an unreadable reply both end with
// ErrorText as the translation, and neither touches the success flag, so the caller must clear it
// beforehand. Parsing exceptions stop here, which lets the caller go on to count and store the
// item.
void ReadManagerReply(TranslationResponseItem& item, bool success, const std::string& message,
                      const std::optional<std::string>& data) {
    const std::string dataText = data.value_or("");
    if (!success) {
        NYX_LOG("Translation error.success is {0} message={1} data={2}", success, message, dataText);
        UploadLogUtil::Instance().UploadTranslationError("-1", "message = " + message + ",data = " + dataText);
        item.destinationText = TranslationManager::ErrorText;
        return;
    }
    try {
        TranslationManager::ReadReply(data, item);
    } catch (const std::exception& error) {
        NYX_LOG("Translation error.success = {0} message = {1} data = {2} e = {3} ", success, message, dataText,
                std::string(error.what()));
        UploadLogUtil::Instance().UploadTranslationError("-1", "message = " + message + ",data = " + dataText +
                                                                   " e = " + Base::Describe(error));
        item.destinationText = TranslationManager::ErrorText;
    }
}

} // namespace

// Reads only the first translation, since each manager request names a single target. The checks
// that throw come before the first write, so a rejected reply leaves the item unchanged. A first
// entry without "translatedText" still counts as a success, with no text.
void TranslationManager::ReadReply(const std::optional<std::string>& data, TranslationResponseItem& item) {
    const ParsedReply reply = Parse(data);
    const Base::ValueList& list = reply.Translations();
    if (list.empty()) {
        throw std::out_of_range("the reply's \"translations\" list is empty");
    }
    if (!list.front().IsMap()) {
        throw std::runtime_error("the first translation is no object");
    }
    const Base::ValueMap& first = list.front().AsMap();
    item.destinationText = TextOrNone(first, "translatedText");
    item.sourceLanguage = TextOrNone(first, "detectedSourceLanguage");
    item.suceeded = true;
}

TranslationManager& TranslationManager::Instance() {
    static Base::Immortal<TranslationManager> s_Instance;
    return *s_Instance;
}

void TranslationManager::Request(const std::optional<TranslationRequest>& request, TranslationResponse response) {
    // Checked before anything else, because every later refusal is delivered through this
    // callback.
    if (!response) {
        NYX_WARNING("translation: response delegate is null");
        return;
    }
    if (!SDKContext::Instance().ServiceStatus().TranslateServiceOpened) {
        NYX_WARNING("sdk translate service isn't opened");
        response(false, {TranslationResponseItem{}});
        return;
    }
    // The first failed check decides the message, and the null test must lead because the others
    // dereference the request. An empty language list has to be refused: the loop below would send
    // nothing, so no reply would ever trigger the response.
    std::optional<std::string> refusal;
    if (!request) {
        refusal = "translation: reqeust is null";
    } else if (!request->destinationLanguages || request->destinationLanguages->empty()) {
        refusal = "translation: not specify destination languages";
    } else if (IsBlank(request->sourceText)) {
        refusal = "translation: not specify source text";
    } else if (GlobalUtil::CharacterJwtToken().empty()) {
        refusal = "translation: Character Jwt Token is empty";
    }
    if (refusal) {
        TranslationResponseItem item;
        item.errorMessage = std::move(refusal);
        response(false, {std::move(item)});
        return;
    }
    // Shared by the reply handlers, which keep it alive after this function returns.
    auto context = std::make_shared<ManagerContext>();
    context->Response = std::move(response);
    // Set before the first send, so that even an early reply is compared with the full total. The
    // total counts list entries, so a language listed twice gets two requests and two items.
    context->Languages = request->destinationLanguages->size();
    for (const std::string& language : *request->destinationLanguages) {
        TranslationResponseItem item;
        item.soureceText = request->sourceText;
        item.destinationLanguage = language;
        SDKCore::NYXCharacterRequest(Names::ServerName::Translate, TranslatePath, SDKCore::Method::Post,
                                     TranslateParameters(request->sourceText, language, request->sourceLanguages),
                                     [context, item = std::move(item)](bool success, const std::string& message,
                                                                       const std::optional<std::string>& data) mutable {
                                         ++context->Replies;
                                         item.suceeded = false;
                                         ReadManagerReply(item, success, message, data);
                                         context->Items.push_back(std::move(item));
                                         // With three languages, the first two replies only add
                                         // their items and the third, making 3 == 3, delivers all
                                         // of them. The true passed here means that every reply
                                         // arrived; each item's own flag tells whether its
                                         // translation succeeded.
                                         if (context->Replies == context->Languages) {
                                             context->Response(true, context->Items);
                                         }
                                     });
    }
}

SDKTranslate::TranslationResponseItem::TranslationResponseItem(const Base::ValueMap* entry) {
    // A null entry leaves the fields at their initial values.
    if (!entry) {
        return;
    }
    translatedText = PlainJSON::SafeGetString(entry, "translatedText");
    sourceLanguage = PlainJSON::SafeGetString(entry, "detectedSourceLanguage");
    translateChannel = PlainJSON::SafeGetString(entry, "translator");
    destinationLanguage = PlainJSON::SafeGetString(entry, "language");
}

void SDKTranslate::Translate(const std::optional<std::string>& sourceText,
                             const std::optional<std::string>& destinationLanguage, TranslateCallback callback,
                             const std::optional<std::string>& sourceLanguage,
                             const std::optional<std::string>& format) {
    // Nothing is validated here: a missing target language is sent as an empty string. The reply's
    // strings are copied into the queued task because the references end with this handler.
    SDKCore::NYXCharacterRequest(
        Names::ServerName::Translate, TranslatePath, SDKCore::Method::Post,
        TranslateParameters(sourceText, destinationLanguage.value_or(""), sourceLanguage, format),
        [callback = std::move(callback)](bool success, const std::string& message,
                                         const std::optional<std::string>& data) {
            // Always through the queue, so that the caller never hears back from inside its own call.
            NyxThreadMgr::RunInMainThread([callback, success, message, data = data.value_or("")] {
                if (callback) {
                    callback(success, message, data);
                }
            });
        });
}

void SDKTranslate::Translate(const std::shared_ptr<const Request>& request, TranslateResponse callback) {
    auto response = std::make_shared<Response>();
    // Holds the callback by reference and serves only the refusals, which are answered inside the
    // call. It must not be used once the callback has been moved into the reply handler below.
    const auto answer = [&callback](const Response& done) {
        if (callback) {
            callback(done);
        }
    };
    if (!request) {
        response->errorMessage = "request is empty";
        answer(*response);
        return;
    }
    if (IsBlank(request->sourceText)) {
        response->errorMessage = "request sourceText is empty";
        answer(*response);
        return;
    }
    if (IsBlank(request->destinationLanguage)) {
        response->errorMessage = "request destinationLanguage is empty";
        answer(*response);
        return;
    }
    response->soureceText = request->sourceText;
    response->sourceLanguage = request->sourceLanguage;
    // From here on the caller finds a result map even when the request fails, whereas a refused
    // request returns without one being set here.
    response->result.emplace();
    Translate(
        request->sourceText, request->destinationLanguage,
        [response, callback = std::move(callback)](bool success, const std::string& message, const std::string& data) {
            if (!success) {
                response->errorMessage = message;
            } else {
                ReadReply(data, *response);
            }
            if (callback) {
                callback(*response);
            }
        },
        request->sourceLanguage, request->format);
}

void SDKTranslate::ReadReply(const std::string& data, Response& response) {
    // A map that is already there is kept, so entries are added to it.
    if (!response.result) {
        response.result.emplace();
    }
    try {
        const ParsedReply reply = Parse(data);
        const Base::ValueList& list = reply.Translations();
        // Reported without an exception, so the message lacks the "translate json error" prefix.
        if (list.empty()) {
            response.errorMessage = "translate json list error";
            return;
        }
        for (const Base::Value& entry : list) {
            if (!entry.IsMap()) {
                throw std::runtime_error("a translation is no object");
            }
            TranslationResponseItem item(&entry.AsMap());
            // Copied before the item is moved into the map, since it serves both as the key and in
            // the error message. An entry without a language is filed under the empty string, so
            // two such entries count as duplicates.
            const std::string language = item.destinationLanguage.value_or("");
            // For "en", "fr", "en" the third insertion fails and throws: the first two stay in the
            // map, the error message is set and the success flag is not raised.
            if (!response.result->emplace(language, std::move(item)).second) {
                throw std::invalid_argument("the language \"" + language + "\" is translated twice");
            }
        }
        // Reached only when every entry was stored.
        response.success = true;
    } catch (const std::exception& error) {
        response.errorMessage = "translate json error -> " + Base::Describe(error);
    }
}

// Takes the pointer by value so that the coroutine frame keeps the request alive between steps.
Base::Routine SDKTranslate::Translate(std::shared_ptr<Request> request) {
    if (!request) {
        // Nowhere to put the refusal: one step, as for any other refusal.
        co_yield nullptr;
        co_return;
    }
    // Clears the answer of an earlier run, which would otherwise end the wait below at once.
    request->response = nullptr;
    // The handler stores a copy because its argument is a reference that it does not own. It also
    // shares ownership of the request, so a reply that comes after the routine is gone still has a
    // valid place to go.
    Translate(std::shared_ptr<const Request>(request),
              [request](const Response& response) { request->response = std::make_shared<Response>(response); });
    // Yields once even if the answer is already there, as when a blank source text is refused
    // inside the call. That case takes one step; otherwise the loop adds a step each time it finds
    // no answer yet.
    co_yield nullptr;
    while (!request->response) {
        co_yield nullptr;
    }
}

} // namespace NYX
