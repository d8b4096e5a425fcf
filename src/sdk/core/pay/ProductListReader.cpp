// A buy list is read each time the game opens its shop, on the main thread, and can list a thousand products; the
// store's prices for them follow. The entries of both are flat objects of texts, integers and booleans, which are read
// here straight into the product records, without a value tree for either text. A reply with anything else in it (an
// escape, a fraction, a nested value, a name given twice, bytes that are no UTF-8) is read the general way, so both
// ways agree on every reply.
#include "sdk/core/pay/ProductListReader.h"

#include "base/text/Format.h"
#include "base/text/Utf.h"
#include "sdk/core/json/JsonCursor.h"
#include "sdk/core/json/PlainJSON.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace NYX {
namespace {

using Products = NyxProductList::Products;

/// What a store's answer writes into each product it prices, in this order. Records are made with room for them.
constexpr std::array<std::string_view, 3> PriceMembers{"formatted_price", "discount_price", "price_country"};

/// The bytes that end a run of plain ASCII in a string: the closing quote, a backslash, control characters and every
/// byte beyond ASCII.
constexpr auto StopsPlainRun = [] {
    std::array<bool, 256> stops{};
    for (size_t byte = 0; byte < stops.size(); ++byte) {
        stops[byte] = byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\';
    }
    return stops;
}();

/// A member's value as it stands in the text.
struct Plain {
    enum class Kind { Null, Bool, Int, Text };
    Kind Of = Kind::Null;
    /// A text's characters, or an integer's digits.
    std::string_view Text;
    int64_t Number = 0;
    bool Truth = false;
};

struct Cursor : JsonCursor {
    // The readers answer through their arguments: small aggregates returned in optionals cost more than the reading.

    /// A string without escapes or control characters, in valid UTF-8; false otherwise.
    bool PlainString(std::string_view& text) {
        if (!Take('"')) {
            return false;
        }
        const size_t start = At;
        size_t wide = std::string_view::npos;
        for (;; ++At) {
            SkipPlainRun();
            if (At == Text.size()) {
                return false;
            }
            const auto byte = static_cast<unsigned char>(Text[At]);
            if (byte == '"') {
                break;
            }
            if (byte == '\\' || byte < 0x20) {
                return false;
            }
            // Beyond ASCII: checked from here once the end is found.
            wide = std::min(wide, At);
        }
        text = Text.substr(start, At++ - start);
        return wide == std::string_view::npos || Base::IsValidUtf8(Text.substr(wide, At - 1 - wide));
    }

    /// Past plain ASCII, eight bytes at a time while none of them ends the run.
    void SkipPlainRun() {
        constexpr uint64_t Ones = 0x0101010101010101u;
        constexpr uint64_t Highs = Ones * 0x80;
        // Each is non-zero exactly when some byte of the word is zero, or below the bound.
        const auto anyZero = [](uint64_t word) { return (word - Ones) & ~word & Highs; };
        const auto anyBelow = [](uint64_t word, uint64_t bound) { return (word - Ones * bound) & ~word & Highs; };
        size_t at = At;
#if defined(__SSE2__)
        // Sixteen bytes at a time where the processor has the instructions: most texts of a list end within one step.
        // Compared as signed bytes, everything from 0x80 up is below 0x20 too.
        for (; at + sizeof(__m128i) <= Text.size(); at += sizeof(__m128i)) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text.data() + at));
            const __m128i stops = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('"')), _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\'))),
                _mm_cmplt_epi8(chunk, _mm_set1_epi8(0x20)));
            if (const auto flags = static_cast<unsigned>(_mm_movemask_epi8(stops)); flags != 0) {
                At = at + static_cast<size_t>(std::countr_zero(flags));
                return;
            }
        }
#endif
        uint64_t word = 0;
        for (; at + sizeof(word) <= Text.size(); at += sizeof(word)) {
            std::memcpy(&word, Text.data() + at, sizeof(word));
            const uint64_t stops =
                (word & Highs) | anyBelow(word, 0x20) | anyZero(word ^ (Ones * '"')) | anyZero(word ^ (Ones * '\\'));
            if (stops == 0) {
                continue;
            }
            if constexpr (std::endian::native == std::endian::little) {
                // No byte raises a flag below the first one that ends the run, so the lowest flag marks that byte.
                At = at + static_cast<size_t>(std::countr_zero(stops)) / CHAR_BIT;
                return;
            }
            break;
        }
        while (at < Text.size() && !StopsPlainRun[static_cast<unsigned char>(Text[at])]) {
            ++at;
        }
        At = at;
    }

    /// A text, an integer that fits 64 bits, a boolean or null; false for anything else.
    bool PlainValue(Plain& value) {
        SkipSpace();
        if (At >= Text.size()) {
            return false;
        }
        const std::string_view rest = Text.substr(At);
        switch (rest[0]) {
        case '"':
            value.Of = Plain::Kind::Text;
            return PlainString(value.Text);
        case 't':
        case 'f':
            value.Of = Plain::Kind::Bool;
            value.Truth = rest[0] == 't';
            if (!rest.starts_with(value.Truth ? "true" : "false")) {
                return false;
            }
            At += value.Truth ? 4 : 5;
            return true;
        case 'n':
            value.Of = Plain::Kind::Null;
            if (!rest.starts_with("null")) {
                return false;
            }
            At += 4;
            return true;
        default:
            break;
        }
        const char* begin = rest.data();
        const char* end = begin + rest.size();
        const auto [stop, error] = std::from_chars(begin, end, value.Number);
        if (error != std::errc() || stop == begin || (stop < end && (*stop == '.' || *stop == 'e' || *stop == 'E'))) {
            return false;
        }
        // A leading zero ("007") is for the general reader, which takes it for a number that did not read.
        const std::string_view digits =
            rest.substr(0, static_cast<size_t>(stop - begin)).substr(rest[0] == '-' ? 1 : 0);
        if (digits.size() > 1 && digits[0] == '0') {
            return false;
        }
        value.Of = Plain::Kind::Int;
        value.Text = rest.substr(0, static_cast<size_t>(stop - begin));
        At += value.Text.size();
        return true;
    }
};

Base::Value ToValue(const Plain& plain) {
    switch (plain.Of) {
    case Plain::Kind::Bool:
        return plain.Truth;
    case Plain::Kind::Int:
        return plain.Number;
    case Plain::Kind::Text:
        return plain.Text;
    case Plain::Kind::Null:
        break;
    }
    return {};
}

/// The value's text form as the general reader's member text gives it; false for an integer written otherwise than as
/// its own decimal form ("007", "-0").
bool TextOf(const Plain& plain, std::string_view& text) {
    static const std::string True = Base::ToText(Base::Value(true)), False = Base::ToText(Base::Value(false));
    switch (plain.Of) {
    case Plain::Kind::Bool:
        text = plain.Truth ? True : False;
        return true;
    case Plain::Kind::Int: {
        const bool negative = plain.Text[0] == '-';
        const std::string_view magnitude = plain.Text.substr(negative ? 1 : 0);
        text = plain.Text;
        return !magnitude.empty() && (magnitude[0] != '0' || (!negative && magnitude.size() == 1));
    }
    case Plain::Kind::Text:
        text = plain.Text;
        return true;
    case Plain::Kind::Null:
        break;
    }
    text = {};
    return true;
}

/// One product, from its opening brace, in a record with room for the store's prices; null when it is unusual.
/// `sizeHint` carries the size of the last product, since a list's products mostly have one shape.
ProductRecord ReadProduct(Cursor& in, size_t& sizeHint) {
    if (!in.Take('{')) {
        return nullptr;
    }
    auto product = std::make_shared<Base::ValueMap>();
    product->Reserve(sizeHint + PriceMembers.size());
    if (!in.Take('}')) {
        do {
            std::string_view name;
            Plain value;
            if (!in.PlainString(name) || !in.Take(':') || !in.PlainValue(value) ||
                !product->TryAdd(std::string(name), ToValue(value))) {
                return nullptr;
            }
        } while (in.Take(','));
        if (!in.Take('}')) {
            return nullptr;
        }
    }
    sizeHint = product->size();
    return product;
}

/// The products of one array, as NyxProductList takes them; false where the general way must decide.
bool ReadProducts(Cursor& in, std::optional<Products>& products) {
    if (!in.Take('[')) {
        return false;
    }
    products.emplace();
    if (in.Take(']')) {
        return true;
    }
    size_t sizeHint = 8;
    do {
        const size_t start = in.At;
        ProductRecord product = ReadProduct(in, sizeHint);
        if (products->empty() && product) {
            // Room for as many more products of the first one's length as the rest of the text could hold.
            products->Reserve((in.Text.size() - in.At) / (in.At - start) + 1);
        }
        const Base::Value* key = product ? product->Find("cp_product") : nullptr;
        if (!key) {
            return false;
        }
        if (key->IsText() && !key->AsText().empty()) {
            std::string id = key->AsText();
            products->Set(std::move(id), std::move(product));
        }
    } while (in.Take(','));
    return in.Take(']');
}

/// A store entry's prices for a product of the list.
struct Price {
    const ProductRecord* Product;
    std::array<std::string_view, PriceMembers.size()> Texts;
};

/// The store's answer read straight from its text; nothing when it must be read the general way. No product is written
/// before the whole answer has been read, so a text that the general way refuses leaves every product as it was.
std::optional<ProductRecords> MergeStorePricesFast(std::string_view text, const Products& products) {
    Cursor in{text};
    if (!in.Take('[')) {
        return std::nullopt;
    }
    std::vector<Price> prices;
    prices.reserve(products.size());
    if (!in.Take(']')) {
        do {
            if (!in.Take('{')) {
                return std::nullopt;
            }
            std::string_view id;
            Price price{};
            if (!in.Take('}')) {
                do {
                    std::string_view name;
                    Plain value;
                    std::string_view member;
                    if (!in.PlainString(name) || !in.Take(':') || !in.PlainValue(value) || !TextOf(value, member)) {
                        return std::nullopt;
                    }
                    // As in the general reader, a name given twice keeps its last value.
                    if (name == "product_id") {
                        id = member;
                    } else if (const auto* known = std::ranges::find(PriceMembers, name); known != PriceMembers.end()) {
                        price.Texts[static_cast<size_t>(known - PriceMembers.begin())] = member;
                    }
                } while (in.Take(','));
                if (!in.Take('}')) {
                    return std::nullopt;
                }
            }
            price.Product = products.Find(id);
            if (price.Product) {
                prices.push_back(price);
            }
        } while (in.Take(','));
        if (!in.Take(']')) {
            return std::nullopt;
        }
    }
    ProductRecords priced;
    priced.reserve(prices.size());
    for (const Price& price : prices) {
        for (size_t i = 0; i < PriceMembers.size(); ++i) {
            (*price.Product)->Set(std::string(PriceMembers[i]), Base::Value(price.Texts[i]));
        }
        priced.push_back(*price.Product);
    }
    return priced;
}

} // namespace

bool ReadProductListFast(std::string_view text, NyxProductList& list) {
    Cursor in{text};
    if (!in.Take('{')) {
        return false;
    }
    if (in.Take('}')) {
        return true;
    }
    // A list named twice is left to the general reader, whose last value counts, whatever kind it is.
    bool inAppNamed = false;
    bool subscriptionsNamed = false;
    do {
        std::string_view name;
        if (!in.PlainString(name) || !in.Take(':')) {
            return false;
        }
        bool* named = name == "buy_list"                ? &inAppNamed
                      : name == "subscription_buy_list" ? &subscriptionsNamed
                                                        : nullptr;
        if (named && std::exchange(*named, true)) {
            return false;
        }
        Plain value;
        in.SkipSpace();
        if (named && in.At < text.size() && text[in.At] == '[') {
            if (!ReadProducts(in, named == &inAppNamed ? list.InAppProductList : list.SubscriptionProductList)) {
                return false;
            }
        } else if (!in.PlainValue(value)) {
            return false;
        }
    } while (in.Take(','));
    return in.Take('}');
}

std::optional<ProductRecords> MergeStorePrices(std::string_view text, const Products& products) {
    if (std::optional<ProductRecords> fast = MergeStorePricesFast(text, products)) {
        return fast;
    }
    const Base::Value parsed = PlainJSON::Deserialize(text);
    if (!parsed.IsList()) {
        return std::nullopt;
    }
    ProductRecords priced;
    for (const Base::Value& element : parsed.AsList()) {
        const ProductRecord* product = products.Find(PlainJSON::SafeGetString(element, "product_id"));
        if (!product) {
            continue;
        }
        for (const std::string_view key : PriceMembers) {
            (*product)->Set(std::string(key), PlainJSON::SafeGetString(element, key));
        }
        priced.push_back(*product);
    }
    return priced;
}

void CollectBuyList(const Base::ValueList& list, BuyListProducts& products) {
    for (const Base::Value& element : list) {
        const Base::Value* key = element.IsMap() ? element.AsMap().Find("cp_product") : nullptr;
        if (key && key->IsText() && !key->AsText().empty()) {
            products.Ids.push_back(key->AsText());
            products.Products->Set(key->AsText(), std::make_shared<Base::ValueMap>(element.AsMap()));
        }
    }
}

} // namespace NYX
