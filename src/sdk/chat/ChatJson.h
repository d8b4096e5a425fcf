#pragma once

#include "base/Exception.h"
#include "base/OrderedMap.h"
#include "base/Value.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace NYX::Chat {

/// What a peer may send in one frame. Each JSON text inside a string of the frame is held to the same limits, so the
/// cost of a frame is bounded however its texts nest.
struct ChatLimits {
    static constexpr size_t MaxFrameBytes = size_t{1} << 20;
    static constexpr size_t MaxDepth = 16;
};

/// Parses JSON from the chat server. Throws FormatException for malformed text, for one longer than MaxFrameBytes and
/// for arrays and objects nested deeper than MaxDepth.
[[nodiscard]] Base::Value ParseBounded(std::string_view text);
/// The deepest nesting of arrays and objects, counted without parsing; strings are skipped.
[[nodiscard]] size_t NestingDepth(std::string_view text) noexcept;

struct FieldWriter;

/// A record type of the chat wire: it names each of its fields once, as `io("key", field)`.
template <class T>
concept ChatRecord = requires(T record, FieldWriter& writer) { record.Fields(writer); };

// Field values to and from JSON values. A text field takes a number as its decimal text, as loose peers send one.
void WriteField(Base::Value& out, const std::string& value);
void WriteField(Base::Value& out, const std::optional<std::string>& value);
void ReadField(const Base::Value& in, std::string& value);
void ReadField(const Base::Value& in, std::optional<std::string>& value);
void WriteField(Base::Value& out, bool value);
void ReadField(const Base::Value& in, bool& value);
void WriteField(Base::Value& out, int32_t value);
void ReadField(const Base::Value& in, int32_t& value);
void WriteField(Base::Value& out, int64_t value);
void ReadField(const Base::Value& in, int64_t& value);
using TextMap = Base::OrderedMap<std::string, std::string>;
void WriteField(Base::Value& out, const std::optional<TextMap>& value);
void ReadField(const Base::Value& in, std::optional<TextMap>& value);

template <class E>
    requires std::is_enum_v<E>
void WriteField(Base::Value& out, E value) {
    out = static_cast<int64_t>(value);
}
template <class E>
    requires std::is_enum_v<E>
void ReadField(const Base::Value& in, E& value) {
    int32_t number = 0;
    ReadField(in, number);
    value = static_cast<E>(number);
}

template <ChatRecord T>
void WriteField(Base::Value& out, const T& value);
template <ChatRecord T>
void ReadField(const Base::Value& in, T& value);

/// A record of another service that reads and writes its own JSON form, such as a mail pushed over chat.
template <class T>
concept SelfConvertingRecord = !ChatRecord<T> && requires(const T record, const Base::Value& json) {
    { T::FromJson(json) } -> std::same_as<T>;
    { record.ToJson() } -> std::convertible_to<Base::Value>;
};
template <SelfConvertingRecord T>
void WriteField(Base::Value& out, const T& value) {
    out = value.ToJson();
}
template <SelfConvertingRecord T>
void ReadField(const Base::Value& in, T& value) {
    value = T::FromJson(in);
}

template <class T>
void WriteField(Base::Value& out, const std::optional<T>& value);
template <class T>
void ReadField(const Base::Value& in, std::optional<T>& value);
template <class T>
void WriteField(Base::Value& out, const std::vector<T>& value);
template <class T>
void ReadField(const Base::Value& in, std::vector<T>& value);

template <class T>
void WriteField(Base::Value& out, const std::optional<T>& value) {
    if (value) {
        WriteField(out, *value);
    } else {
        out = nullptr;
    }
}
template <class T>
void ReadField(const Base::Value& in, std::optional<T>& value) {
    if (in.IsNull()) {
        value.reset();
        return;
    }
    value.emplace();
    ReadField(in, *value);
}

template <class T>
void WriteField(Base::Value& out, const std::vector<T>& value) {
    Base::ValueList list;
    list.reserve(value.size());
    for (const T& item : value) {
        WriteField(list.emplace_back(), item);
    }
    out = std::move(list);
}
template <class T>
void ReadField(const Base::Value& in, std::vector<T>& value) {
    value.clear();
    if (in.IsNull()) {
        return;
    }
    for (const Base::Value& item : in.AsList()) {
        ReadField(item, value.emplace_back());
    }
}

/// Collects a record's fields into a JSON object, in the order the record names them.
struct FieldWriter {
    Base::ValueMap Map;
    template <class T>
    void operator()(const char* key, const T& value) {
        WriteField(Map.Set(key, {}), value);
    }
    /// A field with its own wire form: `Converter::Write(value)` gives the JSON value.
    template <class Converter, class T>
    void operator()(const char* key, const T& value, Converter) {
        Map.Set(key, Converter::Write(value));
    }
};

/// Reads a record's fields from a JSON object; a missing key reads as null.
struct FieldReader {
    const Base::Value& Object;
    template <class T>
    void operator()(const char* key, T& value) {
        const Base::Value* member = Object.Find(key);
        ReadField(member ? *member : Null(), value);
    }
    template <class Converter, class T>
    void operator()(const char* key, T& value, Converter) {
        const Base::Value* member = Object.Find(key);
        value = Converter::Read(member ? *member : Null());
    }
    static const Base::Value& Null();
};

template <ChatRecord T>
void WriteField(Base::Value& out, const T& value) {
    FieldWriter writer;
    const_cast<T&>(value).Fields(writer);
    out = std::move(writer.Map);
}
template <ChatRecord T>
void ReadField(const Base::Value& in, T& value) {
    if (!in.IsMap()) {
        throw Base::InvalidCastException("A chat record must be a JSON object, not " + std::string(in.KindName()) +
                                         ".");
    }
    FieldReader reader{in};
    value.Fields(reader);
}

/// The record's JSON text.
template <ChatRecord T>
[[nodiscard]] std::string ToJsonText(const T& record);
[[nodiscard]] std::string WriteJson(const Base::Value& value);
/// Parses a record from its JSON text, within ChatLimits. Throws on malformed text or a field of the wrong kind.
template <ChatRecord T>
[[nodiscard]] T FromJsonText(std::string_view text) {
    T record{};
    ReadField(ParseBounded(text), record);
    return record;
}
template <ChatRecord T>
std::string ToJsonText(const T& record) {
    Base::Value value;
    WriteField(value, record);
    return WriteJson(value);
}

/// The converter of a field carried as a JSON string that holds its record's JSON; null stays null.
template <ChatRecord T>
struct JsonStringConverter {
    static Base::Value Write(const std::optional<T>& value) {
        return value ? Base::Value(ToJsonText(*value)) : Base::Value();
    }
    static std::optional<T> Read(const Base::Value& in) {
        if (in.IsNull()) {
            return std::nullopt;
        }
        if (!in.IsText()) {
            throw Base::InvalidCastException("A nested chat record must be carried as a JSON string.");
        }
        if (in.AsText().empty()) {
            return std::nullopt;
        }
        return FromJsonText<T>(in.AsText());
    }
};

} // namespace NYX::Chat
