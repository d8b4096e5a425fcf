/*
 * Finds and stores asset paths in two steps, first the group of a key and then the address within
 * it, and creates a group on the first write to its key.
 */
#include "content/manifest/Address.h"

namespace KVN::ResourceManagement {

void AddressableNames::Merge(const AddressableNames* other) {
    if (other && other != this) {
        MergeDictionaryByKey(*other, *this);
    }
}

std::optional<std::string> Address::Get(std::string_view key, std::string_view address) const {
    const auto* group = Find(key);
    const std::string* path = group && *group ? (*group)->Find(address) : nullptr;
    return path ? std::optional(*path) : std::nullopt;
}

void Address::Add(std::string_view key, std::string address, std::string path) {
    GetOrCreateGroup(key).Set(std::move(address), std::move(path));
}

void Address::Merge(const Address* other) {
    if (!other || other == this) {
        return;
    }
    for (const auto& [key, group] : *other) {
        // Copies the entries instead of sharing the other map's group, so later changes here do
        // not reach it. A null group there adds no entries.
        GetOrCreateGroup(key).Merge(group.get());
    }
}

AddressableNames& Address::GetOrCreateGroup(std::string_view key) {
    // A null group counts as absent and is replaced below.
    if (const auto* known = Find(key); known && *known) {
        return **known;
    }
    const auto group = std::make_shared<AddressableNames>(Comparison());
    Set(std::string(key), group);
    return *group;
}

} // namespace KVN::ResourceManagement
