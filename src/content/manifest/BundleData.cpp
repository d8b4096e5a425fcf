/*
 * Splits group texts into lists that are kept for reuse, and checks the form of a bundle hash.
 */
#include "content/manifest/BundleData.h"

#include "base/Immortal.h"
#include "base/OrderedMap.h"
#include "base/text/Strings.h"
#include <algorithm>
#include <mutex>

namespace KVN::ResourceManagement {

const std::vector<std::string>& BundleData::GetGroups(std::string_view groups) {
    static Base::Immortal<std::mutex> s_Mutex;
    static Base::Immortal<Base::StringMap<std::vector<std::string>>> s_GroupCache;
    // Callers go on reading the returned list after the lock is released, which works because an
    // entry is never erased or changed once added.
    const std::lock_guard lock(*s_Mutex);
    if (const auto known = s_GroupCache->find(groups); known != s_GroupCache->end()) {
        return known->second;
    }
    // "a;b" gives two names; an empty text gives an empty list without asking Split.
    auto names = groups.empty() ? std::vector<std::string>() : Base::Split(groups, ';');
    return s_GroupCache->emplace(groups, std::move(names)).first->second;
}

bool IsBundleHash(std::string_view hash) noexcept {
    constexpr size_t Digits = 32;
    return hash.size() == Digits && std::ranges::all_of(hash, [](char c) {
               return Base::IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

} // namespace KVN::ResourceManagement
