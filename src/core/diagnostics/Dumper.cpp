#include "core/diagnostics/Dumper.h"

#include "base/ErrorText.h"
#include "base/Exception.h"
#include "base/TypeName.h"
#include "base/reflect/Type.h"
#include "base/text/Format.h"

namespace KVN {
namespace {

constexpr int MaxDepth = 64;

/// `declared` tells what a value has lost in boxing: that it was a float, or an enumerator and no text.
void Dump(std::string& text, const Base::Value& value, const std::type_info& declared, int depth);

void DumpObject(std::string& text, const Base::AnyObject& object, int depth) {
    text += "<" + Base::ShortTypeName(object.Type()) + ">{";
    const Reflect::Type* type = Reflect::Find(object.Type());
    for (const Reflect::Variable* member : type ? type->AllVariables() : std::vector<const Reflect::Variable*>()) {
        if (!member->IsPublic || member->IsStatic) {
            continue;
        }
        text += member->Name + ":";
        Base::Value value;
        try {
            value = member->Get(type->Upcast(object.Address(), member->Owner->Info()));
        } catch (...) {
            text += "找不到值(属性),";
            continue;
        }
        Dump(text, value, *member->ValueType, depth);
    }
    text += "}";
}

void Dump(std::string& text, const Base::Value& value, const std::type_info& declared, int depth) {
    if (++depth > MaxDepth) {
        throw Base::InvalidOperationException("The object graph is too deep.");
    }
    if (value.IsNull() || (value.IsObject() && !value.AsObject())) {
        text += "null,";
    } else if (value.IsObject()) {
        DumpObject(text, value.AsObject(), depth);
    } else if (value.IsBytes()) {
        Dump(text, Base::ValueList(value.AsBytes().begin(), value.AsBytes().end()), typeid(void), depth - 1);
    } else if (value.IsList()) {
        text += "[";
        for (const Base::Value& element : value.AsList()) {
            Dump(text, element, declared == typeid(std::vector<float>) ? typeid(float) : typeid(void), depth);
        }
        text += "]";
    } else if (value.IsMap()) {
        text += "{";
        for (const auto& [key, element] : value.AsMap()) {
            text += "[\"" + key + "\", :";
            Dump(text, element, typeid(void), depth);
            text += "]";
        }
        text += "}";
    } else if (value.IsText()) {
        const Reflect::Type* type = Reflect::Find(declared);
        text += (type && type->IsEnum() ? value.AsText() : '"' + value.AsText() + '"') + ", ";
    } else {
        text += declared == typeid(float) ? Base::ToText(static_cast<float>(value.AsDouble())) : Base::ToText(value);
        text += ", ";
    }
}

} // namespace

std::string Dumper::DumpAsString(const Base::Value& obj, std::string_view hint) {
    std::string text(hint);
    try {
        Dump(text, obj, typeid(void), 0);
    } catch (...) {
        text += "Dump Failed: " + Base::TextOf(std::current_exception()).Message;
    }
    return text;
}

} // namespace KVN
