#include "base/codec/Json.h"

#include "base/codec/Encoding.h"
#include "base/text/Strings.h"
#include "base/text/TextBudget.h"

#include <nlohmann/json.hpp>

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
        members.emplace_back(name, ToTree(member, depth + 1));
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
        return value.AsText();
    case Value::Kind::Bytes:
        return ToBase64(value.AsBytes());
    case Value::Kind::Object:
        throw ArgumentException("An object cannot be written as JSON.");
    default:
        return ContainerToTree(value, depth);
    }
}

/// The writer's output, which tells the thread's text budget as it grows, so that a text past it is not made whole.
class BudgetedOutput final : public nlohmann::detail::output_adapter_protocol<char> {
public:
    /// How much it grows between two tellings: a budget is looked at often enough, and at little cost.
    static constexpr size_t Step = 4096;

    explicit BudgetedOutput(std::string& text) : m_Text(text) {}

    void write_character(char c) override {
        m_Text.push_back(c);
        Grown();
    }
    void write_characters(const char* s, std::size_t length) override {
        m_Text.append(s, length);
        Grown();
    }

private:
    void Grown() {
        if (m_Text.size() >= m_Told + Step) {
            m_Told = m_Text.size();
            TextBudget::Spend(m_Told);
        }
    }

    std::string& m_Text;
    size_t m_Told = 0;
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

std::string Write(const Value& value, Style style) {
    const Tree tree = ToTree(value, 0);
    std::string text;
    nlohmann::detail::serializer<Tree> writer(std::make_shared<BudgetedOutput>(text), ' ',
                                              Tree::error_handler_t::replace);
    writer.dump(tree, style == Style::Indented, false, style == Style::Indented ? 2 : 0);
    TextBudget::Spend(text.size());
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
