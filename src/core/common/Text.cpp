/*
 * Turns small texts into data and back: regex matches, key=value maps, JSON and packed vectors.
 * Both map readers go through SplitMap and differ only in how a key is read, and both character
 * checks go through HoldsCharacterIn. Nothing is remembered between calls except the counter in
 * GetUniqueName and the pattern in GetUrlIP, which is built once.
 */
#include "core/common/Text.h"

#include "base/ErrorText.h"
#include "base/Immortal.h"
#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/reflect/LenientLoad.h"
#include "base/text/Parse.h"
#include "base/text/Regex.h"
#include "base/text/Strings.h"
#include "base/text/Utf.h"
#include "core/log/D.h"
#include "platform/engine/Math.h"

#include <algorithm>
#include <bit>

namespace KVN::Common {
namespace {

// Decodes the text first, so the bounds, both inclusive, are compared with whole characters and
// not with bytes. Empty text gives false.
bool HoldsCharacterIn(std::string_view text, char32_t first, char32_t last) {
    return std::ranges::any_of(Base::ToUtf32(text), [=](char32_t c) { return c >= first && c <= last; });
}

template <class Key, class ReadKey>
Base::OrderedMap<Key, std::string> SplitMap(std::string_view text, char sep, char kvSep, bool trim, ReadKey readKey) {
    Base::OrderedMap<Key, std::string> map;
    const auto tidy = [trim](std::string_view part) { return std::string(trim ? Base::Trim(part) : part); };
    for (const std::string& piece : Base::Split(text, sep)) {
        // A piece needs both a key and a value to count. Text after a second kvSep is dropped:
        // "hp=10=5" stores "10" under "hp".
        if (const std::vector<std::string> parts = Base::Split(piece, kvSep); parts.size() >= 2) {
            map.Add(readKey(tidy(parts[0])), tidy(parts[1]));
        }
    }
    return map;
}

} // namespace

std::string Concat(const std::vector<std::string>& parts, std::string_view seperator) {
    return Base::Join(seperator, parts);
}

std::vector<std::string> Scanf(std::string_view inputStr, std::string_view pattern) {
    std::vector<std::string> groups;
    const std::optional<Base::RegexMatch> match = Base::Regex(pattern).Match(inputStr);
    // Group 0 is the whole match, so the captures start at 1.
    for (size_t number = 1; match && number < match->GroupCount(); ++number) {
        groups.push_back(match->Group(number).Text);
    }
    return groups;
}

std::string StringReplace(std::string_view source, std::string_view pattern, std::string_view rep) {
    return Base::Regex(pattern).Replace(source, rep);
}

std::string WildCardToRegex(std::string_view rex) {
    // Escape has already put a backslash before each wildcard, so the escaped forms are what gets
    // replaced, and other special characters stay literal: "a?.b*" becomes "^a.\.b.*$".
    return "^" + Base::Replace(Base::Replace(Base::Regex::Escape(rex), "\\?", "."), "\\*", ".*") + "$";
}

bool CheckStringChineseReg(std::string_view text) {
    return HoldsCharacterIn(text, 0x4E00, 0x9FBB);
}

bool IsStringIllegal(std::string_view str) {
    return HoldsCharacterIn(str, 0x10000, 0x10FFFF);
}

std::string& ToLowerInvariantUnsafe(std::string& text) noexcept {
    for (char& c : text) {
        // The bytes of a multi-byte UTF-8 character lie outside A to Z, so they pass unchanged and
        // the length stays the same.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::string GetUrlIP(std::string_view url) {
    static Base::Immortal<Base::Regex> s_Address(R"(\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3})");
    const std::optional<Base::RegexMatch> match = s_Address->Match(url);
    return match ? match->Text() : std::string();
}

std::string GetUniqueName(std::string_view prefix) {
    static int64_t s_SeqNum = 100000;
    return Base::Format("{0}_{1}", prefix, s_SeqNum++);
}

StringStringMap SplitStringStringMap(std::string_view ssm, char sep, char kvSep, bool isTrim) {
    return SplitMap<std::string>(ssm, sep, kvSep, isTrim, std::identity());
}

Base::OrderedMap<int32_t, std::string> SplitIntStringMap(std::string_view ssm, char sep, char kvSep, bool isTrim) {
    return SplitMap<int32_t>(ssm, sep, kvSep, isTrim, &Base::Parse<int32_t>);
}

std::string ConcatStringStringMap(const StringStringMap& desc, char sep, char kvSep) {
    std::vector<std::string> pairs;
    for (const auto& [key, value] : desc) {
        pairs.push_back(key + kvSep + value);
    }
    // Nothing is escaped, so the split functions read the same pairs back only while no key or
    // value contains a separator.
    return Base::Join({&sep, 1}, pairs);
}

std::string GetIndentByLeven(int indentLevel, std::string_view indentBase) {
    std::string indent;
    for (int level = 0; level < indentLevel; ++level) {
        indent += indentBase;
    }
    return indent;
}

void Detail::LoadJsonOrLog(std::string_view content, const std::function<void(const Base::Value&)>& load) {
    if (content.empty()) {
        return;
    }
    try {
        const Reflect::LenientLoad lenient;
        load(Base::Json::Parse(content));
    } catch (...) {
        // A failed parse or load ends here, so SafeDeserialize still returns the default it
        // started with: it assigns its result only after the conversion has succeeded.
        const Base::ErrorText error = Base::TextOf(std::current_exception());
        D::Error("Failed to deserialize {0}: {1} \n {2}", content, error.Message, error.StackTrace);
    }
}

Engine::Vector3 DecodeVec3Base64(std::string_view arg) {
    Base::Bytes decoded;
    try {
        decoded = Base::FromBase64(arg);
    } catch (const Base::FormatException&) {
        // The decoded bytes are still empty here, so the code below goes on to return the zero
        // vector.
        D::Error("Exception: {0}", arg);
    }
    std::array<uint32_t, 3> bits{};
    if (decoded.size() > sizeof(bits)) {
        throw Base::ArgumentException("A packed vector has at most twelve bytes.");
    }
    for (size_t i = 0; i < decoded.size(); ++i) {
        // Byte i belongs to float i / 4, lowest byte first: byte 6 is shifted by 16 into bits[1].
        // The bytes 00 00 80 3F make 0x3F800000, which is 1.0.
        bits[i / 4] |= uint32_t{decoded[i]} << (i % 4 * 8);
    }
    return {std::bit_cast<float>(bits[0]), std::bit_cast<float>(bits[1]), std::bit_cast<float>(bits[2])};
}

} // namespace KVN::Common
