/*
 * Writes and reads the named values in m_Values, giving them back as text, as booleans or as JSON.
 */
#include "sdk/login/OneClickLoginArgs.h"

#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "sdk/core/json/PlainJSON.h"

namespace NYX {

bool Args::AddValue(const std::optional<std::string>& key, const Base::Value& value, bool addNull) {
    if (!key || (value.IsNull() && !addNull)) {
        return false;
    }
    // A null let in by addNull becomes "", so Has finds the key afterwards.
    m_Values.Set(*key, value.IsNull() ? Base::Value("") : value);
    return true;
}

std::optional<std::string> Args::GetString(const std::optional<std::string>& key,
                                           const std::optional<std::string>& def) const {
    const Base::Value* entry = key ? m_Values.Find(*key) : nullptr;
    return entry && !entry->IsNull() ? Base::ToText(*entry) : def;
}

bool Args::GetBool(const std::optional<std::string>& key, bool def) const {
    const std::string text = Base::ToLower(GetString(key, "").value_or(""));
    // "TRUE" gives true and "False" gives false; "1" or empty text gives def.
    return text == "true" ? true : text == "false" ? false : def;
}

std::string Args::ToJson() const {
    return PlainJSON::Serialize(Base::Value(m_Values));
}

} // namespace NYX
