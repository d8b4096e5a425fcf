#pragma once

#include "base/Exception.h"
#include "base/OrderedMap.h"
#include "base/Value.h"

#include <array>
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
    /// The error code of the failure that stands in for an answer longer than MaxFrameBytes, which was dropped. Its
    /// frame also carries, as "last_dbid", the last dbid named near the dropped answer's end, or else the first near
    /// its start, when there was one.
    static constexpr int32_t OversizedAnswerCode = 413;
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
[[nodiscard]] T FromJsonText(std::string_view text);

template <ChatRecord T>
struct JsonStringConverter;

// The quick reader. Chat frames are read on the main thread, and most are a few records of texts, integers and
// booleans nested inside strings. The quick reader takes such a record straight from its text into its fields, without
// a value tree: one scan checks the whole text as the general parser would, and the fields are then read from the
// members it found. Wherever a text holds anything it does not read (a fraction, a number beyond 64 bits, a key with
// an escape, a value of another kind than its field's, a text beyond ChatLimits), it declines, and the record is read
// the general way from the same text; so both ways agree on every text, errors included.

/// One JSON value found by the scan.
struct QuickToken {
    enum class Kind : uint8_t { Absent, Null, True, False, Int, Text, Object, Array };
    Kind Type = Kind::Absent;
    /// A text with escapes in it, which must be decoded.
    bool Escaped = false;
    int64_t Number = 0;
    /// A text's characters between its quotes, as they stand; an object or array from its opening bracket to its
    /// closing one.
    std::string_view Raw;
    [[nodiscard]] bool IsNull() const noexcept { return Type == Kind::Absent || Type == Kind::Null; }
    /// A text token's value.
    [[nodiscard]] std::string Text() const;
};

/// The members of one object, in the order of the text.
class QuickObject {
public:
    static constexpr size_t Capacity = 32;
    /// The member's value, the last one where a key is repeated (as the general parser keeps it); absent when none.
    [[nodiscard]] const QuickToken& Find(std::string_view key) const noexcept;
    [[nodiscard]] size_t Size() const noexcept { return m_Size; }
    [[nodiscard]] std::string_view Key(size_t index) const noexcept { return m_Keys[index]; }
    [[nodiscard]] const QuickToken& Value(size_t index) const noexcept { return m_Values[index]; }
    /// False, and nothing more is added, once the object is full.
    bool Add(std::string_view key, const QuickToken& value) noexcept;
    void Clear() noexcept { m_Size = 0; }

private:
    size_t m_Size = 0;
    std::array<std::string_view, Capacity> m_Keys;
    std::array<QuickToken, Capacity> m_Values;
};

/// Reads the object that is the whole text: false where the quick reader declines (see above), the text then being
/// the general parser's to judge.
[[nodiscard]] bool ReadQuickObject(std::string_view text, QuickObject& object);
/// The members of an object token found by an earlier scan.
[[nodiscard]] bool ReadQuickObject(const QuickToken& token, QuickObject& object);

/// The elements of an array token found by an earlier scan, one at a time.
class QuickElements {
public:
    explicit QuickElements(const QuickToken& array) noexcept : m_Text(array.Raw), m_At(1) {}
    /// False at the end of the array.
    bool Next(QuickToken& element);

private:
    std::string_view m_Text;
    size_t m_At;
};

// Field values from tokens, as ReadField takes them from JSON values; false where the general reader is to decide.
bool QuickRead(const QuickToken& in, std::string& value);
bool QuickRead(const QuickToken& in, std::optional<std::string>& value);
bool QuickRead(const QuickToken& in, bool& value);
bool QuickRead(const QuickToken& in, int32_t& value);
bool QuickRead(const QuickToken& in, int64_t& value);
bool QuickRead(const QuickToken& in, std::optional<TextMap>& value);
/// A scalar as the general parser gives it, for the converters; false for an object or an array.
bool QuickScalar(const QuickToken& in, Base::Value& value);

template <class E>
    requires std::is_enum_v<E>
bool QuickRead(const QuickToken& in, E& value) {
    int32_t number = 0;
    if (!QuickRead(in, number)) {
        return false;
    }
    value = static_cast<E>(number);
    return true;
}
template <ChatRecord T>
bool QuickRead(const QuickToken& in, T& value);
template <SelfConvertingRecord T>
bool QuickRead(const QuickToken&, T&) {
    return false;
}
template <class T>
bool QuickRead(const QuickToken& in, std::optional<T>& value);
template <class T>
bool QuickRead(const QuickToken& in, std::vector<T>& value);

/// Reads a record's fields from the members of its object, in the order the record names them.
struct QuickFieldReader {
    const QuickObject& Object;
    /// False once a field declined; the later ones are then left alone.
    bool Ok = true;
    template <class T>
    void operator()(const char* key, T& value) {
        Ok = Ok && QuickRead(Object.Find(key), value);
    }
    template <class Converter, class T>
    void operator()(const char* key, T& value, Converter converter) {
        Ok = Ok && QuickConvert(Object.Find(key), value, converter);
    }

    template <class Converter, class T>
    static bool QuickConvert(const QuickToken& in, T& value, Converter) {
        Base::Value scalar;
        if (!QuickScalar(in, scalar)) {
            return false;
        }
        value = Converter::Read(scalar);
        return true;
    }
    template <ChatRecord T>
    static bool QuickConvert(const QuickToken& in, std::optional<T>& value, JsonStringConverter<T>);
};

template <class T>
bool QuickRead(const QuickToken& in, std::optional<T>& value) {
    if (in.IsNull()) {
        value.reset();
        return true;
    }
    return QuickRead(in, value.emplace());
}
template <class T>
bool QuickRead(const QuickToken& in, std::vector<T>& value) {
    value.clear();
    if (in.IsNull()) {
        return true;
    }
    if (in.Type != QuickToken::Kind::Array) {
        return false;
    }
    QuickElements elements(in);
    QuickToken element;
    while (elements.Next(element)) {
        if (!QuickRead(element, value.emplace_back())) {
            return false;
        }
    }
    return true;
}
template <ChatRecord T>
bool QuickRead(const QuickToken& in, T& value) {
    QuickObject members;
    if (in.Type != QuickToken::Kind::Object || !ReadQuickObject(in, members)) {
        return false;
    }
    QuickFieldReader reader{members};
    value.Fields(reader);
    return reader.Ok;
}

/// Reads a record from the members of its object the quick way; false where the general reader is to decide.
template <ChatRecord T>
[[nodiscard]] bool QuickReadRecord(const QuickObject& members, T& record) {
    QuickFieldReader reader{members};
    record.Fields(reader);
    return reader.Ok;
}

template <ChatRecord T>
T FromJsonText(std::string_view text) {
    {
        QuickObject members;
        T record{};
        if (ReadQuickObject(text, members) && QuickReadRecord(members, record)) {
            return record;
        }
    }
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

template <ChatRecord T>
bool QuickFieldReader::QuickConvert(const QuickToken& in, std::optional<T>& value, JsonStringConverter<T>) {
    if (in.IsNull()) {
        value.reset();
        return true;
    }
    if (in.Type != QuickToken::Kind::Text) {
        return false;
    }
    const std::string text = in.Text();
    if (text.empty()) {
        value.reset();
    } else {
        value = FromJsonText<T>(text);
    }
    return true;
}

} // namespace NYX::Chat
