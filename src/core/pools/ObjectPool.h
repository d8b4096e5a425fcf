#pragma once

#include "base/AnyObject.h"
#include "base/OrderedMap.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace KVN {

/// Objects of any class, in one stack per name. For a pool of one class see Utility::ObjectPool in Pool.h.
class ObjectPool {
public:
    /// A name takes objects until it holds more than `capacity`, that is `capacity + 1` of them.
    explicit ObjectPool(int capacity) noexcept : m_Capacity(capacity) {}

    /// The object added last under the name, or none. An engine object may have been destroyed meanwhile.
    [[nodiscard]] Base::AnyObject Get(std::string_view key);
    /// False, with nothing changed, for no object, an empty name, a full stack or an object the name already holds.
    bool Add(std::string_view key, Base::AnyObject obj);
    /// Hands every object that still exists to `dispose`, if given, and forgets all names.
    void Clear(const std::function<void(const Base::AnyObject&)>& dispose = {});

private:
    int m_Capacity;
    Base::OrderedMap<std::string, std::vector<Base::AnyObject>> m_PoolMap;
};

} // namespace KVN
