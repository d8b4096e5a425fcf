// Compiled alone by a test that expects it to fail: a field of a type that the message codec does not take.
#include "net/proto/Message.h"

#include <map>

struct Scores : KVN::Proto::Message<Scores> {
    std::map<int, int> ByPlayer;
    static constexpr auto Fields() { return std::tuple{KVN::Proto::Field(1, "ByPlayer", &Scores::ByPlayer)}; }
};

Scores g_Scores;
