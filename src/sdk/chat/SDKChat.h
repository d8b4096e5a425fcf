#pragma once

#include "base/Value.h"
#include "sdk/core/ResultCallbacks.h"
#include "sdk/core/json/DictObject.h"

#include <optional>
#include <string>
#include <vector>

namespace NYX::Chat {

/// The chat service's verdict on one text, over the reply's JSON object.
class FilterWords : public DictObject<> {
public:
    FilterWords() = default;
    explicit FilterWords(const Base::ValueMap* dict) : DictObject(dict) {}

    /// None when the service named no submitted text.
    [[nodiscard]] std::optional<std::string> OriginContent() const;
    /// The text with its hits replaced; empty when the service gave none.
    [[nodiscard]] std::string AfterFilterContent() const;
    [[nodiscard]] bool IsNlpAdvertisement() const { return GetBool("nlp_check_is_advertisement"); }
    [[nodiscard]] bool IsNlpToxic() const { return GetBool("nlp_check_is_toxic"); }
    /// Toxic, or changed by the filter. An advertisement alone is not sensitive.
    [[nodiscard]] bool IsSensitive() const;
    /// The words that were hit, in the service's order; none when it sent no list. A null word stays none.
    [[nodiscard]] std::optional<std::vector<std::optional<std::string>>> SensitiveWords() const;
};

class SDKChat {
public:
    SDKChat() = delete;

    /// Asks the chat service to check a text before the game shows or sends it. Needs the character's token; the
    /// callback, which may be empty, hears every outcome.
    static void FilterText(const std::optional<std::string>& content, const std::optional<std::string>& set,
                           const std::optional<std::string>& stype, const std::optional<std::string>& fromUserId,
                           const std::optional<std::string>& toUserId,
                           OnNyxFinish<std::optional<FilterWords>> callback);
};

} // namespace NYX::Chat
