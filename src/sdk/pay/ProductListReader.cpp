// A buy list is read each time the game opens its shop, on the main thread, and can list a thousand products. Its
// products are flat objects of texts, integers and booleans, which are read here straight into their records, without
// a value tree for the whole reply. A reply with anything else in it (an escape, a fraction, a nested value, another
// member that is no plain value) is read the general way, so both ways agree on every reply.
#include "sdk/pay/ProductListReader.h"

#include "base/text/Utf.h"
#include "sdk/core/json/JsonCursor.h"

#include <charconv>

namespace NYX {
namespace {

struct Cursor : JsonCursor {
    /// A string without escapes or control characters, in valid UTF-8; nothing otherwise.
    std::optional<std::string_view> PlainString() {
        if (!Take('"')) {
            return std::nullopt;
        }
        const size_t start = At;
        bool ascii = true;
        while (At < Text.size() && Text[At] != '"') {
            const auto byte = static_cast<unsigned char>(Text[At]);
            if (byte == '\\' || byte < 0x20) {
                return std::nullopt;
            }
            ascii = ascii && byte < 0x80;
            ++At;
        }
        if (At == Text.size()) {
            return std::nullopt;
        }
        const std::string_view text = Text.substr(start, At++ - start);
        return ascii || Base::IsValidUtf8(text) ? std::optional(text) : std::nullopt;
    }
    /// A text, an integer that fits 64 bits, a boolean or null; nothing for anything else.
    std::optional<Base::Value> PlainValue() {
        SkipSpace();
        if (At >= Text.size()) {
            return std::nullopt;
        }
        if (Text[At] == '"') {
            const std::optional<std::string_view> text = PlainString();
            return text ? std::optional<Base::Value>(std::string(*text)) : std::nullopt;
        }
        for (const auto& [word, value] :
             {std::pair<std::string_view, Base::Value>{"true", true}, {"false", false}, {"null", Base::Value()}}) {
            if (Text.substr(At).starts_with(word)) {
                At += word.size();
                return value;
            }
        }
        int64_t number = 0;
        const char* begin = Text.data() + At;
        const char* end = Text.data() + Text.size();
        const auto [stop, error] = std::from_chars(begin, end, number);
        if (error != std::errc() || stop == begin || (stop < end && (*stop == '.' || *stop == 'e' || *stop == 'E'))) {
            return std::nullopt;
        }
        At += static_cast<size_t>(stop - begin);
        return number;
    }
    /// A flat object; nothing when a member is not plain or a name comes twice.
    std::optional<Base::ValueMap> FlatObject() {
        if (!Take('{')) {
            return std::nullopt;
        }
        Base::ValueMap object;
        object.Reserve(8);
        if (Take('}')) {
            return object;
        }
        do {
            const std::optional<std::string_view> name = PlainString();
            if (!name || !Take(':')) {
                return std::nullopt;
            }
            std::optional<Base::Value> value = PlainValue();
            if (!value || !object.TryAdd(std::string(*name), std::move(*value))) {
                return std::nullopt;
            }
        } while (Take(','));
        return Take('}') ? std::optional(std::move(object)) : std::nullopt;
    }
};

/// The products of one array, as ReadList takes them; false where the general way must decide.
bool ReadProducts(Cursor& in, std::optional<NyxProductList::Products>& products) {
    if (!in.Take('[')) {
        return false;
    }
    products.emplace();
    if (in.Take(']')) {
        return true;
    }
    do {
        std::optional<Base::ValueMap> product = in.FlatObject();
        if (!product) {
            return false;
        }
        const Base::Value* key = product->Find("cp_product");
        if (!key) {
            return false;
        }
        if (key->IsText() && !key->AsText().empty()) {
            std::string id = key->AsText();
            products->Set(std::move(id), std::make_shared<Base::ValueMap>(std::move(*product)));
        }
    } while (in.Take(','));
    return in.Take(']');
}

} // namespace

std::optional<Base::ValueList> ReadFlatObjectsFast(std::string_view text) {
    Cursor in{text};
    if (!in.Take('[')) {
        return std::nullopt;
    }
    Base::ValueList objects;
    if (in.Take(']')) {
        return objects;
    }
    do {
        std::optional<Base::ValueMap> object = in.FlatObject();
        if (!object) {
            return std::nullopt;
        }
        objects.emplace_back(std::move(*object));
    } while (in.Take(','));
    return in.Take(']') ? std::optional(std::move(objects)) : std::nullopt;
}

bool ReadProductListFast(std::string_view text, NyxProductList& list) {
    Cursor in{text};
    if (!in.Take('{')) {
        return false;
    }
    if (in.Take('}')) {
        return true;
    }
    do {
        const std::optional<std::string_view> name = in.PlainString();
        if (!name || !in.Take(':')) {
            return false;
        }
        std::optional<NyxProductList::Products>* target = *name == "buy_list" ? &list.InAppProductList
                                                          : *name == "subscription_buy_list"
                                                              ? &list.SubscriptionProductList
                                                              : nullptr;
        in.SkipSpace();
        if (target && in.At < text.size() && text[in.At] == '[') {
            if (target->has_value() || !ReadProducts(in, *target)) {
                return false;
            }
        } else if (!in.PlainValue()) {
            return false;
        }
    } while (in.Take(','));
    return in.Take('}');
}

} // namespace NYX
