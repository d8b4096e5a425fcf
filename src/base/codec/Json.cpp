#include "base/codec/Json.h"

#include "base/codec/Encoding.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "base/text/Utf.h"

#include <nlohmann/json.hpp>

#include <array>
#include <ostream>
#include <streambuf>

namespace Base::Json {
namespace {

using Tree = nlohmann::ordered_json;

constexpr const char* TooDeep = "The JSON is nested too deeply.";

/// Builds Values straight from the parser's events, whose names these methods bear.
class Builder {
public:
    bool null() { return Add({}); }
    bool boolean(bool value) { return Add(value); }
    bool number_integer(int64_t value) { return Add(value); }
    bool number_unsigned(uint64_t value) { return value <= INT64_MAX ? Add(value) : Add(static_cast<double>(value)); }
    bool number_float(double value, const std::string&) { return Add(value); }
    bool string(std::string& value) { return Add(std::move(value)); }
    bool binary(Bytes& value) { return Add(std::move(value)); }
    bool start_object(size_t) { return Open(ValueMap()); }
    bool start_array(size_t) { return Open(ValueList()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(std::string& name) {
        m_Open.back().Key = std::move(name);
        return true;
    }

    bool parse_error(size_t, const std::string&, const std::exception& error) {
        // Drops the library's own tag, and its quotation of the input, which may be long or secret.
        std::string_view text = error.what();
        text.remove_prefix(text.find(' ') + 1);
        Error = "Invalid JSON: " + std::string(text.substr(0, text.find("; last read")));
        return false;
    }

    Value Root;
    std::string Error;

private:
    struct Level {
        Value Container;
        std::string Key;
    };

    bool Add(Value value) {
        if (m_Open.empty()) {
            Root = std::move(value);
        } else if (Level& level = m_Open.back(); level.Container.IsList()) {
            level.Container.AsList().push_back(std::move(value));
        } else {
            level.Container.AsMap().Set(std::move(level.Key), std::move(value));
        }
        return true;
    }

    bool Open(Value container) {
        if (m_Open.size() == MaxDepth) {
            Error = TooDeep;
            return false;
        }
        m_Open.push_back({std::move(container)});
        return true;
    }

    bool Close() {
        Value container = std::move(m_Open.back().Container);
        m_Open.pop_back();
        return Add(std::move(container));
    }

    std::vector<Level> m_Open;
};

Tree ToTree(const Value& value, size_t depth);

/// The library's stream writer refuses malformed UTF-8, which is written as U+FFFD.
std::string WellFormed(const std::string& text) {
    return IsValidUtf8(text) ? text : SanitizeUtf8(text);
}

Tree ContainerToTree(const Value& value, size_t depth) {
    if (depth == MaxDepth) {
        throw ArgumentException(TooDeep);
    }
    if (value.IsList()) {
        Tree::array_t items;
        for (const Value& item : value.AsList()) {
            items.push_back(ToTree(item, depth + 1));
        }
        return items;
    }
    // The keys are unique already, so this appends without the map's linear search.
    Tree::object_t members;
    members.reserve(value.AsMap().size());
    for (const auto& [name, member] : value.AsMap()) {
        members.emplace_back(WellFormed(name), ToTree(member, depth + 1));
    }
    return members;
}

Tree ToTree(const Value& value, size_t depth) {
    switch (value.GetKind()) {
    case Value::Kind::Null:
        return nullptr;
    case Value::Kind::Bool:
        return value.AsBool();
    case Value::Kind::Int:
        return value.AsInt();
    case Value::Kind::Double:
        return value.AsDouble();
    case Value::Kind::Text:
        return WellFormed(value.AsText());
    case Value::Kind::Bytes:
        return ToBase64(value.AsBytes());
    case Value::Kind::Object:
        throw ArgumentException("An object cannot be written as JSON.");
    default:
        return ContainerToTree(value, depth);
    }
}

/// The writer's output: a text that refuses to grow past its limit, so that a dump past it stops where it is. It
/// gathers what the writer gives it, a character at a time mostly, and takes it in at most a buffer apart.
class LimitedText final : public std::streambuf {
public:
    LimitedText(std::string& text, size_t limit) : m_Text(text), m_Limit(limit) { Empty(); }

    /// Takes in what is still gathered; throws TooLongException past the limit.
    void Finish() { TakeIn(); }

protected:
    int_type overflow(int_type c) override {
        TakeIn();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

private:
    void TakeIn() {
        const auto length = static_cast<size_t>(pptr() - pbase());
        if (length > m_Limit - m_Text.size()) {
            throw TooLongException(Format("The JSON text would be longer than {0} bytes.", m_Limit));
        }
        m_Text.append(pbase(), length);
        Empty();
    }
    void Empty() { setp(m_Gathered.data(), m_Gathered.data() + m_Gathered.size()); }

    std::string& m_Text;
    const size_t m_Limit;
    std::array<char, 4096> m_Gathered;
};

bool Read(std::string_view text, Builder& builder) {
    // The parser would take a NUL for the end of the text and overlook what follows.
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
        builder.Error = "Invalid JSON: a NUL character at offset " + std::to_string(nul);
        return false;
    }
    return Tree::sax_parse(text.begin(), text.end(), &builder);
}

} // namespace

Value Parse(std::string_view text) {
    Builder builder;
    if (!Read(text, builder)) {
        throw FormatException(builder.Error);
    }
    return std::move(builder.Root);
}

std::optional<Value> TryParse(std::string_view text) {
    Builder builder;
    if (!Read(text, builder)) {
        return std::nullopt;
    }
    return std::move(builder.Root);
}

std::string Write(const Value& value, Style style, size_t limit) {
    const Tree tree = ToTree(value, 0);
    std::string text;
    LimitedText output(text, limit);
    std::ostream stream(&output);
    // What the output throws comes through the stream as it is, and ends the walk.
    stream.exceptions(std::ios::badbit);
    stream.width(style == Style::Indented ? 2 : 0);
    stream << tree;
    output.Finish();
    return text;
}

const Value& MemberIgnoreCase(const Value& map, std::string_view name) {
    if (map.IsMap() && !map.Find(name)) {
        for (const auto& [key, member] : map.AsMap()) {
            if (EqualsIgnoreCase(key, name)) {
                return member;
            }
        }
    }
    return map[name];
}

} // namespace Base::Json
