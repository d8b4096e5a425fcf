// Messages for the tests, the benchmarks and the fuzzers.
#pragma once

#include "net/proto/Message.h"

namespace Sample {

using KVN::Proto::Field;

// Outcast is negative so that an enum field also covers a value below zero.
enum class Rank { None, Officer, Outcast = -2 };

struct Troop : KVN::Proto::Message<Troop> {
    int32_t Kind = 0;
    std::string Name;
    float Morale = 0;

    static constexpr auto Fields() {
        return std::tuple{Field(1, "Kind", &Troop::Kind), Field(4, "Name", &Troop::Name),
                          Field(5, "Morale", &Troop::Morale)};
    }
};

// Puts the kinds of field side by side: plain numbers, an enum, bytes, an optional message, lists
// and a map. Escorts holds marches in turn; a vector may name the still incomplete type, where an
// optional March could not.
struct March : KVN::Proto::Message<March> {
    int64_t Id = 0;
    int32_t Offset = 0;
    uint32_t Checksum = 0;
    double Speed = 0;
    bool Returning = false;
    Rank Leader = Rank::None;
    Base::Bytes Token;
    std::optional<Troop> Scout;
    std::vector<Troop> Troops;
    std::vector<int32_t> Path;
    std::vector<March> Escorts;
    Base::OrderedMap<std::string, std::string> Notes;

    static constexpr auto Fields() {
        // The number, not the name, identifies a field on the wire. ZigZag keeps small negative
        // numbers short (-1 becomes 1, 1 becomes 2), and Fixed always takes four bytes. Number 100
        // is too large for a one-byte tag, which ends at 15.
        return std::tuple{Field(1, "Id", &March::Id),
                          Field(2, "Offset", &March::Offset, KVN::Proto::ZigZag()),
                          Field(3, "Checksum", &March::Checksum, KVN::Proto::Fixed()),
                          Field(4, "Speed", &March::Speed),
                          Field(5, "Returning", &March::Returning),
                          Field(6, "Leader", &March::Leader),
                          Field(7, "Token", &March::Token),
                          Field(8, "Scout", &March::Scout),
                          Field(9, "Troops", &March::Troops),
                          Field(10, "Path", &March::Path),
                          Field(11, "Escorts", &March::Escorts),
                          Field(100, "Notes", &March::Notes)};
    }
};

// Self is passed on to Message, so types with the same single field stay distinct, and handlers
// can be registered for each on its own.
template <class Self>
struct TextMessage : KVN::Proto::Message<Self> {
    std::string Text;

    static constexpr auto Fields() { return std::tuple{Field(1, "Text", &TextMessage::Text)}; }

    static std::shared_ptr<Self> Of(std::string text) {
        auto message = std::make_shared<Self>();
        message->Text = std::move(text);
        return message;
    }
};

struct Ping : TextMessage<Ping> {};
struct Pong : TextMessage<Pong> {};
struct UserClick : TextMessage<UserClick> {};

} // namespace Sample
