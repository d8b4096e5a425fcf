/*
 * Builds query strings by appending "&name=value" pairs to the caller's text.
 */
#include "integrations/analytics/SLSMessageHelper.h"

#include "base/codec/Url.h"
#include "core/json/PlainJSON.h"

namespace KVN {

void SLSMessageHelper::AppendDictionaryParameter(std::string& builder, std::string_view name,
                                                 const AttributeMap& value) {
    // An empty map adds nothing, not even its name.
    if (value.empty()) {
        return;
    }
    Base::ValueMap members;
    for (const auto& [key, text] : value) {
        members.Set(key, text);
    }
    AppendText(builder, name, PlainJSON::Serialize(std::move(members)));
}

// Only the value is escaped, so `name` must already be fit for a URL.
void SLSMessageHelper::AppendText(std::string& builder, std::string_view name, std::string_view text) {
    builder.append("&").append(name).append("=").append(Base::Url::Escape(text));
}

} // namespace KVN
