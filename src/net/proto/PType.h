#pragma once

#include "base/Delegate.h"
#include "base/TypeName.h"
#include "net/proto/IMessage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

namespace KVN {

/// The registry of message types. A type's id is the hash of its short name; where two collide, the later one has it.
/// Lookups throw KeyNotFoundException for what was never registered. Any thread.
class PType {
public:
    using Factory = std::function<MessagePtr()>;

    /// For game code to install and raise; the registry never does.
    static inline Base::Delegate<void(int errorCode, const std::string& text)> OnMessageGotErrorCode;

    [[nodiscard]] static PType& Current();

    /// `metaName` has no bearing on the id. An enumeration, which has no factory, is ignored.
    static void RegisterType(std::string_view metaName, const std::type_info& type, Factory gen);

    template <class T>
    static void RegisterType() {
        if constexpr (!std::is_enum_v<T>) {
            RegisterType(Base::FullTypeName(typeid(T)), typeid(T), [] { return std::make_shared<T>(); });
        }
    }

    [[nodiscard]] static MessagePtr InstantiateMsg(uint32_t id);
    [[nodiscard]] static std::string MsgID2Name(uint32_t id);
    [[nodiscard]] static const std::type_info& MsgID2Type(uint32_t id);
    [[nodiscard]] static uint32_t MsgName2ID(std::string_view name);

    /// Runs over UTF-16 units and is not masked: the game server computes the same.
    [[nodiscard]] static uint32_t BKDRHash(std::string_view text);

private:
    PType() = default;
};

} // namespace KVN
