#include "sdk/chat/ChatJson.h"

#include "base/codec/Json.h"

#include <limits>

namespace NYX::Chat {

size_t NestingDepth(std::string_view text) noexcept {
    size_t depth = 0;
    size_t deepest = 0;
    bool inString = false;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            if (c == '\\') {
                ++at;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

Base::Value ParseBounded(std::string_view text) {
    if (text.size() > ChatLimits::MaxFrameBytes) {
        throw Base::FormatException("The chat text of " + std::to_string(text.size()) + " bytes is longer than " +
                                    std::to_string(ChatLimits::MaxFrameBytes) + ".");
    }
    if (NestingDepth(text) > ChatLimits::MaxDepth) {
        throw Base::FormatException("The chat text nests deeper than " + std::to_string(ChatLimits::MaxDepth) +
                                    " levels.");
    }
    return Base::Json::Parse(text);
}

std::string WriteJson(const Base::Value& value) {
    return Base::Json::Write(value);
}

const Base::Value& FieldReader::Null() {
    static const Base::Value s_Null;
    return s_Null;
}

void WriteField(Base::Value& out, const std::string& value) {
    out = value;
}

void WriteField(Base::Value& out, const std::optional<std::string>& value) {
    out = value ? Base::Value(*value) : Base::Value();
}

void ReadField(const Base::Value& in, std::string& value) {
    if (in.IsNull()) {
        value.clear();
    } else if (in.IsInt()) {
        value = std::to_string(in.AsInt());
    } else {
        value = in.AsText();
    }
}

void ReadField(const Base::Value& in, std::optional<std::string>& value) {
    if (in.IsNull()) {
        value.reset();
    } else {
        ReadField(in, value.emplace());
    }
}

void WriteField(Base::Value& out, bool value) {
    out = value;
}

void ReadField(const Base::Value& in, bool& value) {
    value = !in.IsNull() && in.AsBool();
}

void WriteField(Base::Value& out, int32_t value) {
    out = int64_t{value};
}

void ReadField(const Base::Value& in, int32_t& value) {
    int64_t wide = 0;
    ReadField(in, wide);
    if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max()) {
        throw Base::OverflowException("The chat number " + std::to_string(wide) + " does not fit in 32 bits.");
    }
    value = static_cast<int32_t>(wide);
}

void WriteField(Base::Value& out, int64_t value) {
    out = value;
}

void ReadField(const Base::Value& in, int64_t& value) {
    value = in.IsNull() ? 0 : in.AsInt();
}

void WriteField(Base::Value& out, const std::optional<TextMap>& value) {
    if (!value) {
        out = nullptr;
        return;
    }
    Base::ValueMap map;
    for (const auto& [key, text] : *value) {
        map.Set(key, text);
    }
    out = std::move(map);
}

void ReadField(const Base::Value& in, std::optional<TextMap>& value) {
    if (in.IsNull()) {
        value.reset();
        return;
    }
    TextMap& map = value.emplace();
    for (const auto& [key, text] : in.AsMap()) {
        ReadField(text, map.Set(key, {}));
    }
}

} // namespace NYX::Chat
