#include "core/diagnostics/Dumper.h"

#include "base/ErrorText.h"
#include "base/Exception.h"
#include "base/TypeName.h"
#include "base/reflect/Type.h"
#include "base/text/Format.h"

#include <map>
#include <typeindex>
#include <vector>

namespace KVN {
namespace {

constexpr int MaxDepth = 64;

/// One dump's text, and the objects it has shown, by where it showed them first.
struct Dump {
    std::string Text;
    /// The length past which the walk stops.
    size_t Limit;
    /// The path from the dumped value to where the walk is, as "gameObject.transform" or "[2].owner".
    std::string Path;
    std::map<std::pair<const void*, std::type_index>, std::string> Shown;
    /// Every value walked stays alive to the end, so that no address of one is taken by a later one.
    std::vector<Base::Value> Kept;

    /// `declared` tells what a value has lost in boxing: that it was a float, or an enumerator and no text.
    void Value(const Base::Value& value, const std::type_info& declared, int depth);
    void Object(const Base::AnyObject& object, int depth);
    /// Walks into the value, with the path one step longer.
    void Into(std::string_view step, const Base::Value& value, const std::type_info& declared, int depth);
};

void Dump::Into(std::string_view step, const Base::Value& value, const std::type_info& declared, int depth) {
    const size_t length = Path.size();
    Path += step;
    Value(value, declared, depth);
    Path.resize(length);
}

void Dump::Object(const Base::AnyObject& object, int depth) {
    const std::string name = Base::ShortTypeName(object.Type());
    // An object met again, on the way round a cycle or on another way to it, is shown by where it was shown first.
    const auto [shown, first] =
        Shown.try_emplace({object.Address(), std::type_index(object.Type())}, Path.empty() ? "$" : Path);
    if (!first) {
        Text += "<" + name + ">@" + shown->second;
        return;
    }
    Text += "<" + name + ">{";
    const Reflect::Type* type = Reflect::Find(object.Type());
    for (const Reflect::Variable* member : type ? type->AllVariables() : std::vector<const Reflect::Variable*>()) {
        if (!member->IsPublic || member->IsStatic) {
            continue;
        }
        Text += member->Name + ":";
        Base::Value value;
        try {
            value = member->Get(type->Upcast(object.Address(), member->Owner->Info()));
        } catch (...) {
            Text += "找不到值(属性),";
            continue;
        }
        Into((Path.empty() ? "" : ".") + member->Name, value, *member->ValueType, depth);
        Kept.push_back(std::move(value));
    }
    Text += "}";
}

void Dump::Value(const Base::Value& value, const std::type_info& declared, int depth) {
    if (Text.size() > Limit) {
        throw Base::InvalidOperationException(Base::Format("The text would be longer than {0} bytes.", Limit));
    }
    if (++depth > MaxDepth) {
        throw Base::InvalidOperationException("The object graph is too deep.");
    }
    if (value.IsNull() || (value.IsObject() && !value.AsObject())) {
        Text += "null,";
    } else if (value.IsObject()) {
        Object(value.AsObject(), depth);
    } else if (value.IsBytes()) {
        Value(Base::ValueList(value.AsBytes().begin(), value.AsBytes().end()), typeid(void), depth - 1);
    } else if (value.IsList()) {
        Text += "[";
        const Base::ValueList& list = value.AsList();
        for (size_t i = 0; i < list.size(); ++i) {
            Into("[" + std::to_string(i) + "]", list[i],
                 declared == typeid(std::vector<float>) ? typeid(float) : typeid(void), depth);
        }
        Text += "]";
    } else if (value.IsMap()) {
        Text += "{";
        for (const auto& [key, element] : value.AsMap()) {
            Text += "[\"" + key + "\", :";
            Into("[\"" + key + "\"]", element, typeid(void), depth);
            Text += "]";
        }
        Text += "}";
    } else if (value.IsText()) {
        const Reflect::Type* type = Reflect::Find(declared);
        Text += (type && type->IsEnum() ? value.AsText() : '"' + value.AsText() + '"') + ", ";
    } else {
        Text += declared == typeid(float) ? Base::ToText(static_cast<float>(value.AsDouble())) : Base::ToText(value);
        Text += ", ";
    }
}

} // namespace

std::string Dumper::DumpAsString(const Base::Value& obj, std::string_view hint, size_t limit) {
    Dump dump{.Text = std::string(hint), .Limit = limit};
    try {
        dump.Value(obj, typeid(void), 0);
    } catch (...) {
        dump.Text += "Dump Failed: " + Base::TextOf(std::current_exception()).Message;
    }
    return std::move(dump.Text);
}

} // namespace KVN
