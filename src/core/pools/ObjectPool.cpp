/*
 * Keeps type-erased objects in one stack per name: Add pushes after its checks, Get pops the
 * newest, and Clear drains the stacks before it drops the names. A stack that Get has emptied
 * stays in the map under its name, so a later Add finds it again.
 */
#include "core/pools/ObjectPool.h"

#include "core/log/D.h"
#include "core/pools/Pool.h"

#include <algorithm>
#include <utility>

namespace KVN {
namespace {

Base::AnyObject Pop(std::vector<Base::AnyObject>& stack) {
    Base::AnyObject top = std::move(stack.back());
    stack.pop_back();
    return top;
}

} // namespace

void Utility::Detail::ReportRepeatedRelease() {
    D::Error("Internal error. Trying to destroy object that is already released to pool.");
}

Base::AnyObject ObjectPool::Get(std::string_view key) {
    auto* stack = m_PoolMap.Find(key);
    return stack && !stack->empty() ? Pop(*stack) : Base::AnyObject();
}

bool ObjectPool::Add(std::string_view key, Base::AnyObject obj) {
    if (!obj || key.empty()) {
        return false;
    }
    auto* stack = m_PoolMap.Find(key);
    if (!stack) {
        stack = &m_PoolMap[std::string(key)];
    } else if (std::ssize(*stack) > m_Capacity || std::ranges::find(*stack, obj) != stack->end()) {
        // An object stacked twice would be handed to two callers.
        return false;
    }
    stack->push_back(std::move(obj));
    return true;
}

void ObjectPool::Clear(const std::function<void(const Base::AnyObject&)>& dispose) {
    // By position, because the callback may use the pool.
    for (ptrdiff_t index = 0; index < std::ssize(m_PoolMap);) {
        // Fetched again each round, since a callback that adds a name may move the stacks. The
        // index advances only once this stack is empty, so objects the callback adds here are
        // drained too.
        auto& stack = m_PoolMap.begin()[index].second;
        if (stack.empty()) {
            ++index;
        } else if (const Base::AnyObject object = Pop(stack); object && dispose) {
            dispose(object);
        }
    }
    m_PoolMap.Clear();
}

} // namespace KVN
