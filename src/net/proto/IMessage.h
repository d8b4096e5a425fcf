#pragma once

#include <memory>

namespace KVN {

class CodedInputStream;
class CodedOutputStream;

/// A protocol-buffers message. Its C++ name is its name: `KVN::UserClick` is "KVN.UserClick", for short "UserClick".
/// Derive from Message (Message.h) to get both operations from a table of fields.
class IMessage {
public:
    virtual ~IMessage() = default;

    /// Writes the fields, with no id and no length around them.
    virtual void Encode(CodedOutputStream& writer) const = 0;
    /// Resets the fields, then reads until the reader gives tag 0, skipping unknown fields.
    virtual void Decode(CodedInputStream& reader) = 0;
};

using MessagePtr = std::shared_ptr<IMessage>;

} // namespace KVN
