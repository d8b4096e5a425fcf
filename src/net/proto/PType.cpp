/*
 * Keeps one process-wide table from message id to factory and type, and a second from short name
 * to id. Registration derives the id by hashing the short name and fills both tables under one
 * mutex. Lookups take the same mutex, copy the result out and use it after unlocking.
 */
#include "net/proto/PType.h"

#include "base/Immortal.h"
#include "base/OrderedMap.h"
#include "base/text/Utf.h"

#include <fmt/format.h>

#include <mutex>
#include <type_traits>
#include <unordered_map>

namespace KVN {
namespace {

struct Registration {
    std::string Name;
    const std::type_info* Type = nullptr;
    PType::Factory Create;
};

struct Registry {
    std::mutex Mutex;
    Base::StringMap<uint32_t> IdByName;
    std::unordered_map<uint32_t, std::shared_ptr<const Registration>> ById;
};

Registry& GetRegistry() {
    // Built on first use, so registration may run during static initialisation of other source
    // files.
    static Base::Immortal<Registry> s_Registry;
    return *s_Registry;
}

/// Where a message that is sent or received must have been registered first, told to whoever forgot it.
constexpr std::string_view WhereToRegister =
    "register it with KVN::Proto::RegisterMessage<T>() where the module registers its types (KVN_CODE_MODULE())";

// Returns a copy, not a reference into the map: the shared pointer keeps a registration alive if
// another thread replaces it, and the factory runs without the lock held.
template <class Map, class Key>
auto LookUp(const Map& map, const Key& key) {
    const std::lock_guard lock(GetRegistry().Mutex);
    const auto found = map.find(key);
    if (found != map.end()) {
        return found->second;
    }
    if constexpr (std::is_same_v<Key, uint32_t>) {
        throw Base::KeyNotFoundException(
            fmt::format("No message type is registered with the id {}: {}.", key, WhereToRegister));
    } else {
        throw Base::KeyNotFoundException(
            fmt::format("The message type '{}' is not registered: {}.", key, WhereToRegister));
    }
}

} // namespace

PType& PType::Current() {
    static PType s_Current;
    return s_Current;
}

void PType::RegisterType(std::string_view, const std::type_info& type, Factory gen) {
    if (!gen) {
        return;
    }
    auto entry = std::make_shared<const Registration>(Registration{Base::ShortTypeName(type), &type, std::move(gen)});
    const uint32_t id = BKDRHash(entry->Name);
    Registry& registry = GetRegistry();
    const std::lock_guard lock(registry.Mutex);
    registry.IdByName[entry->Name] = id;
    // Moves the entry last, as its name is still needed for the line above.
    registry.ById[id] = std::move(entry);
}

MessagePtr PType::InstantiateMsg(uint32_t id) {
    return LookUp(GetRegistry().ById, id)->Create();
}

std::string PType::MsgID2Name(uint32_t id) {
    return LookUp(GetRegistry().ById, id)->Name;
}

const std::type_info& PType::MsgID2Type(uint32_t id) {
    return *LookUp(GetRegistry().ById, id)->Type;
}

// Reads the table instead of hashing, so an unregistered name throws rather than yielding an
// unusable id.
uint32_t PType::MsgName2ID(std::string_view name) {
    return LookUp(GetRegistry().IdByName, name);
}

uint32_t PType::BKDRHash(std::string_view text) {
    constexpr uint32_t Multiplier = 131;
    uint32_t hash = 0;
    for (const char16_t unit : Base::ToUtf16(text)) {
        // Unsigned arithmetic wraps modulo 2^32. "AB" gives 65 * 131 + 66 = 8581, and empty text
        // gives 0.
        hash = hash * Multiplier + unit;
    }
    return hash;
}

} // namespace KVN
