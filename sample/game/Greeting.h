#pragma once

#include "net/proto/Message.h"

#include <string>

namespace Sample {

/// The development server answers it with the same message.
struct Greeting : KVN::Proto::Message<Greeting> {
    std::string Text;

    static constexpr auto Fields() { return std::tuple{KVN::Proto::Field(1, "Text", &Greeting::Text)}; }
};

} // namespace Sample
