#pragma once

#include "base/OrderedMap.h"
#include "core/containers/LinkedHashList.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace KVN {
namespace Detail {

/// What makes a name count as recently used.
enum class CacheRecency {
    /// Getting or releasing. A name keeps its place among the kept names while its stack is empty.
    AnyUse,
    /// Only getting. A name whose stack runs empty is forgotten.
    Getting,
};

/// Keeps reusable objects under type names, within a limit of names and a limit of objects per name. A new name at
/// the limit evicts the least recently used one. `Object` is a handle, such as a smart pointer. Takes no lock.
template <class Object, class CreateData, CacheRecency Recency>
class BasicCachePool {
public:
    using CreateFunc = std::function<Object(const CreateData&)>;
    /// Receives every object that the pool refuses or drops.
    using DestroyFunc = std::function<void(Object)>;
    /// False refuses the object.
    using CacheCheckFunc = std::function<bool(const Object&)>;

    BasicCachePool(int typeMaxCount, int elementMaxCount, CreateFunc createFunc = {}, DestroyFunc destroyFunc = {},
                   CacheCheckFunc cacheCheckFunc = {})
        : m_TypeMaxCount(typeMaxCount), m_ElementMaxCount(elementMaxCount), m_CreateFunc(std::move(createFunc)),
          m_DestroyFunc(std::move(destroyFunc)), m_CacheCheckFunc(std::move(cacheCheckFunc)) {}

    BasicCachePool(CreateFunc createFunc, DestroyFunc destroyFunc, CacheCheckFunc cacheCheckFunc)
        : BasicCachePool(DefaultTypeMaxCount, DefaultElementMaxCount, std::move(createFunc), std::move(destroyFunc),
                         std::move(cacheCheckFunc)) {}

    /// A cached object, else a new one, else (without a create callback) an empty handle.
    [[nodiscard]] Object Get(const std::string& typeName, const CreateData& info) {
        Stack* stack = Find(typeName);
        if (!stack || stack->empty()) {
            return m_CreateFunc ? m_CreateFunc(info) : Object();
        }
        Object object = Pop(*stack);
        if (Recency == CacheRecency::Getting && stack->empty()) {
            RemoveType(typeName);
        } else {
            m_TypeUseStack.MoveToFirst(typeName);
        }
        return object;
    }

    void Release(const std::string& typeName, Object ob) {
        if (m_CacheCheckFunc && !m_CacheCheckFunc(ob)) {
            Destroy(std::move(ob));
            return;
        }
        Stack* stack = Find(typeName);
        if (!stack) {
            AddType(typeName, std::move(ob));
            return;
        }
        if (Recency == CacheRecency::AnyUse) {
            m_TypeUseStack.MoveToFirst(typeName);
        }
        if (std::ssize(*stack) < m_ElementMaxCount) {
            stack->push_back(std::move(ob));
        } else {
            Destroy(std::move(ob));
        }
    }

    /// Hands every cached object to the destroy callback. The pool stays usable.
    void ClearAll() {
        while (m_TypeUseStack.Count() > 0) {
            RemoveType(m_TypeUseStack.PeekLast());
        }
    }
    void Dispose() { ClearAll(); }

private:
    using Stack = std::vector<Object>;

    static constexpr int DefaultTypeMaxCount = 100;
    static constexpr int DefaultElementMaxCount = 1;

    static Object Pop(Stack& stack) {
        Object top = std::move(stack.back());
        stack.pop_back();
        return top;
    }

    Stack* Find(const std::string& typeName) {
        const auto found = m_Pool.find(typeName);
        return found == m_Pool.end() ? nullptr : &found->second;
    }

    void Destroy(Object object) {
        if (m_DestroyFunc) {
            m_DestroyFunc(std::move(object));
        }
    }

    // A name's first object is kept whatever the limit per name.
    void AddType(const std::string& typeName, Object first) {
        if (!m_Pool.empty() && std::ssize(m_Pool) >= m_TypeMaxCount) {
            RemoveType(m_TypeUseStack.PeekLast());
        }
        m_Pool[typeName].push_back(std::move(first));
        if (!m_TypeUseStack.MoveToFirst(typeName)) {
            m_TypeUseStack.AddFirst(typeName);
        }
    }

    // Looks the stack up each time round, because the destroy callback may use the pool.
    void RemoveType(const std::string& typeName) {
        for (Stack* stack = Find(typeName); stack && !stack->empty(); stack = Find(typeName)) {
            Destroy(Pop(*stack));
        }
        m_Pool.erase(typeName);
        m_TypeUseStack.Remove(typeName);
    }

    int m_TypeMaxCount;
    int m_ElementMaxCount;
    CreateFunc m_CreateFunc;
    DestroyFunc m_DestroyFunc;
    CacheCheckFunc m_CacheCheckFunc;
    Base::StringMap<Stack> m_Pool;
    LinkedHashList<std::string> m_TypeUseStack; // The names of m_Pool, most recently used first.
};

} // namespace Detail

template <class Object, class CreateData>
using CachePool = Detail::BasicCachePool<Object, CreateData, Detail::CacheRecency::Getting>;

namespace Utility {

template <class Object, class CreateData>
using CachePool = KVN::Detail::BasicCachePool<Object, CreateData, KVN::Detail::CacheRecency::AnyUse>;

} // namespace Utility
} // namespace KVN
