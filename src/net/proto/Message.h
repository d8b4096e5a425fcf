// Messages described by a table of fields, in place of a hand-written Encode and Decode.
#pragma once

#include "base/Bytes.h"
#include "base/OrderedMap.h"
#include "net/proto/CodedInputStream.h"
#include "net/proto/CodedOutputStream.h"
#include "net/proto/IMessage.h"

#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace KVN::Proto {

/// How a field's integers go on the wire: as int32 and its kin, as sint32 and sint64, or as the fixed kinds.
struct Plain {};
struct ZigZag {};
struct Fixed {};

namespace Detail {

template <class T>
struct IsOrderedMap : std::false_type {};
template <class K, class V, class Hash, class Equal>
struct IsOrderedMap<Base::OrderedMap<K, V, Hash, Equal>> : std::true_type {};

/// What one value on the wire may be.
template <class T>
concept Scalar = std::is_arithmetic_v<T> || std::is_enum_v<T> || std::same_as<T, std::string> ||
                 std::same_as<T, Base::Bytes> || std::derived_from<T, IMessage>;

/// A type that the codec writes and reads.
template <class T>
constexpr bool IsFieldType() {
    if constexpr (Scalar<T>) {
        return true;
    } else if constexpr (IsOrderedMap<T>::value) {
        return Scalar<typename T::key_type> && Scalar<typename T::mapped_type>;
    } else if constexpr (requires { typename T::value_type; }) {
        return (std::same_as<T, std::vector<typename T::value_type>> ||
                std::same_as<T, std::optional<typename T::value_type>>) &&
               Scalar<typename T::value_type>;
    } else {
        return false;
    }
}

/// Spelt out so that the compiler's complaint names the field's type.
template <class T>
inline constexpr bool FieldType = IsFieldType<T>();

} // namespace Detail

/// One row of a message's table.
template <class Owner, class T, class Form = Plain>
struct Field {
    static_assert(Detail::FieldType<T>,
                  "A message field is a number, an enumeration, std::string, Base::Bytes or a message, or a "
                  "std::vector or std::optional of one of these, or a Base::OrderedMap of two of these");

    constexpr Field(int number, const char* name, T Owner::* member, Form = {})
        : Number(number), Name(name), Member(member) {}

    using Encoding = Form;
    int Number;
    const char* Name;
    T Owner::* Member;
};

namespace Detail {

using WireFormat::WireType;

template <class T>
concept Number = std::is_arithmetic_v<T> || std::is_enum_v<T>;
template <class T>
concept Embedded = std::derived_from<T, IMessage>;
template <class T>
concept Map = requires { typename T::mapped_type; };
template <class T>
concept List = std::same_as<T, std::vector<typename T::value_type>> && !std::same_as<T, Base::Bytes>;
template <class T>
concept Optional = std::same_as<T, std::optional<typename T::value_type>>;
template <class T>
concept NumberList = List<T> && Number<typename T::value_type>;

template <class Form, class T>
constexpr WireType WireTypeOf() {
    if constexpr (Optional<T>) {
        return WireTypeOf<Form, typename T::value_type>();
    } else if constexpr (!Number<T>) {
        return WireType::LengthDelimited;
    } else if constexpr (std::is_floating_point_v<T> || std::same_as<Form, Fixed>) {
        return sizeof(T) == sizeof(uint64_t) ? WireType::Fixed64 : WireType::Fixed32;
    } else {
        return WireType::Varint;
    }
}

template <class Form, class T>
constexpr uint32_t TagOf(int number) {
    return WireFormat::MakeTag(number, WireTypeOf<Form, T>());
}

template <class Form, class T>
void WriteValue(CodedOutputStream& writer, const T& value) {
    constexpr WireType wireType = WireTypeOf<Form, T>();
    if constexpr (Embedded<T>) {
        writer.WriteMessage([&](CodedOutputStream& block) { value.Encode(block); });
    } else if constexpr (std::same_as<T, std::string>) {
        writer.WriteString(value);
    } else if constexpr (std::same_as<T, Base::Bytes>) {
        writer.WriteBytes(value);
    } else if constexpr (wireType == WireType::Fixed32) {
        writer.WriteFixed32(std::bit_cast<uint32_t>(value));
    } else if constexpr (wireType == WireType::Fixed64) {
        writer.WriteFixed64(std::bit_cast<uint64_t>(value));
    } else if constexpr (std::same_as<Form, ZigZag>) {
        writer.WriteSInt64(value);
    } else {
        writer.WriteInt64(static_cast<int64_t>(value));
    }
}

template <class Form, class T>
void ReadValue(CodedInputStream& reader, T& value) {
    constexpr WireType wireType = WireTypeOf<Form, T>();
    if constexpr (Embedded<T>) {
        reader.ReadMessage([&](CodedInputStream& block) { value.Decode(block); });
    } else if constexpr (std::same_as<T, std::string>) {
        reader.ReadString(value);
    } else if constexpr (std::same_as<T, Base::Bytes>) {
        value = reader.ReadBytes();
    } else if constexpr (wireType == WireType::Fixed32) {
        value = std::bit_cast<T>(reader.ReadFixed32());
    } else if constexpr (wireType == WireType::Fixed64) {
        value = std::bit_cast<T>(reader.ReadFixed64());
    } else if constexpr (std::same_as<Form, ZigZag>) {
        value = static_cast<T>(reader.ReadSInt64());
    } else {
        value = static_cast<T>(reader.ReadInt64());
    }
}

template <class Form, class T>
void WriteTagged(CodedOutputStream& writer, int number, const T& value) {
    writer.WriteTag(TagOf<Form, T>(number));
    WriteValue<Form>(writer, value);
}

template <class Form, class T>
void WriteField(CodedOutputStream& writer, int number, const T& value) {
    if constexpr (Map<T>) {
        for (const auto& entry : value) {
            writer.WriteTag(TagOf<Form, T>(number));
            writer.WriteMapItor([&](CodedOutputStream& block) {
                WriteField<Form>(block, 1, entry.first);
                WriteField<Form>(block, 2, entry.second);
            });
        }
    } else if constexpr (List<T>) {
        using Element = typename T::value_type;
        if constexpr (Number<Element>) {
            writer.WriteTag(TagOf<Form, T>(number));
            writer.WriteRepeated([&](CodedOutputStream& block) {
                for (const Element element : value) {
                    WriteValue<Form>(block, element);
                }
            });
        } else {
            for (const Element& element : value) {
                WriteTagged<Form>(writer, number, element);
            }
        }
    } else if constexpr (Optional<T>) {
        if (value) {
            WriteTagged<Form>(writer, number, *value);
        }
    } else if constexpr (Embedded<T>) {
        WriteTagged<Form>(writer, number, value);
    } else if (value != T()) {
        WriteTagged<Form>(writer, number, value);
    }
}

template <class Form, class Rules, class T>
void ReadEntry(CodedInputStream& reader, T& map) {
    typename T::key_type key{};
    typename T::mapped_type value{};
    bool keep = Rules::KeepsEmptyMapEntries;
    reader.ReadMapItor([&](CodedInputStream& block) {
        keep = true;
        while (const uint32_t tag = block.ReadTag()) {
            if (tag == TagOf<Form, decltype(key)>(1)) {
                ReadValue<Form>(block, key);
            } else if (tag == TagOf<Form, decltype(value)>(2)) {
                ReadValue<Form>(block, value);
            } else {
                block.SkipLastField();
            }
        }
    });
    // Where an entry of no bytes stands for nothing, so does one that reads as the empty key and value: that is how it
    // would be written again, and a message must read back as itself.
    if (!keep || (!Rules::KeepsEmptyMapEntries && key == decltype(key){} && value == decltype(value){})) {
        return;
    }
    if constexpr (Rules::RefusesRepeatedMapKeys) {
        map.Add(std::move(key), std::move(value));
    } else {
        map.Set(std::move(key), std::move(value));
    }
}

template <class Form, class Rules, class T>
void ReadField(CodedInputStream& reader, T& value) {
    if constexpr (Map<T>) {
        ReadEntry<Form, Rules>(reader, value);
    } else if constexpr (List<T>) {
        using Element = typename T::value_type;
        if constexpr (Number<Element>) {
            reader.ReadRepeated([&](CodedInputStream& block) {
                Element element{};
                ReadValue<Form>(block, element);
                value.push_back(element);
            });
        } else {
            ReadValue<Form>(reader, value.emplace_back());
        }
    } else if constexpr (Optional<T>) {
        ReadValue<Form>(reader, value.emplace());
    } else {
        ReadValue<Form>(reader, value);
    }
}

template <class T>
void ClearField(T& value) {
    if constexpr (requires { value.Clear(); }) {
        value.Clear();
    } else if constexpr (requires { value.clear(); }) {
        value.clear();
    } else {
        value = T();
    }
}

} // namespace Detail

/// The base of a message that lists its fields, in the order in which they are written:
///
///     struct Login : Proto::Message<Login> {
///         std::string User;
///         int32_t Offset = 0;
///         static constexpr auto Fields() {
///             return std::tuple{Proto::Field(1, "User", &Login::User),
///                               Proto::Field(2, "Offset", &Login::Offset, Proto::ZigZag())};
///         }
///     };
///
/// A field is a number, an enumeration, a string, Bytes or a message; an optional or a vector of one of these; or a
/// Base::OrderedMap. Zero and empty values are left out, but a vector of numbers is always written, packed; it is read
/// packed or, unless the message says otherwise, not. RegisterMessage (RegisterMessage.h) gives the type its id.
template <class Self>
class Message : public IMessage {
public:
    /// Whether a map entry of no bytes stands for the empty key and value, or for nothing. Redeclare it to change it.
    static constexpr bool KeepsEmptyMapEntries = true;
    /// Whether a key that comes twice is an ArgumentException, or takes its last value. Likewise.
    static constexpr bool RefusesRepeatedMapKeys = false;
    /// Whether a list of numbers is also read unpacked, an element behind each tag, or only packed. Likewise.
    static constexpr bool ReadsUnpackedLists = true;

    /// Calls `visit(row)` for each row of the table.
    template <class Visitor>
    static void ForEachField(Visitor&& visit) {
        std::apply([&](const auto&... field) { (visit(field), ...); }, Self::Fields());
    }

    void Clear() {
        ForEachField([this](const auto& field) { Detail::ClearField(static_cast<Self&>(*this).*field.Member); });
    }

    void Encode(CodedOutputStream& writer) const override {
        ForEachField([&]<class Row>(const Row& field) {
            const auto& value = static_cast<const Self&>(*this).*field.Member;
            Detail::WriteField<typename Row::Encoding>(writer, field.Number, value);
        });
    }

    void Decode(CodedInputStream& reader) override {
        Clear();
        while (const uint32_t tag = reader.ReadTag()) {
            const auto tryEach = [&](const auto&... field) { return (TryRead(reader, tag, field) || ...); };
            if (!std::apply(tryEach, Self::Fields())) {
                reader.SkipLastField();
            }
        }
    }

private:
    template <class Owner, class T, class Form>
    bool TryRead(CodedInputStream& reader, uint32_t tag, const Field<Owner, T, Form>& field) {
        T& value = static_cast<Self&>(*this).*field.Member;
        if (tag == Detail::TagOf<Form, T>(field.Number)) {
            Detail::ReadField<Form, Self>(reader, value);
            return true;
        }
        if constexpr (Detail::NumberList<T> && Self::ReadsUnpackedLists) {
            // Other writers may send such a list unpacked, each element behind a tag of its own.
            if (tag == Detail::TagOf<Form, typename T::value_type>(field.Number)) {
                typename T::value_type element{};
                Detail::ReadValue<Form>(reader, element);
                value.push_back(element);
                return true;
            }
        }
        return false;
    }
};

} // namespace KVN::Proto
