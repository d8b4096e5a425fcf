#pragma once

#include <cstdint>
#include <string>

namespace KVN::ResourceManagement {

enum class MessageType : int32_t { None = 0, Info = 1, Warning = 2, Error = 3 };

/// An annotation: what the settings editor shows beside a field.
struct HelpAttribute {
    std::string text;
    MessageType type = MessageType::Info;
};

} // namespace KVN::ResourceManagement
