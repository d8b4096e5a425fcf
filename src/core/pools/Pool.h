// Pools of one element type. None takes a lock: the process-wide ones belong to the main thread.
#pragma once

#include "base/Exception.h"
#include "base/Immortal.h"
#include "base/OrderedMap.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace KVN::Utility {
namespace Detail {

void ReportRepeatedRelease();

} // namespace Detail

/// A stack of idle elements, which makes a new one when it runs dry.
template <class T>
class ObjectPool {
public:
    using Callback = std::function<void(T&)>;

    /// An element that goes back to its pool at the end of the scope.
    class [[nodiscard]] Lease {
    public:
        explicit Lease(ObjectPool& pool) : m_Pool(pool), m_Element(pool.Get()) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { m_Pool.Release(std::move(m_Element)); }

        T& operator*() const noexcept { return *m_Element; }
        T* operator->() const noexcept { return m_Element.get(); }

    private:
        ObjectPool& m_Pool;
        std::shared_ptr<T> m_Element;
    };

    explicit ObjectPool(Callback actionOnGet = {}, Callback actionOnRelease = {})
        : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}

    /// How many elements this pool has made.
    [[nodiscard]] int CountAll() const noexcept { return m_CountAll; }
    [[nodiscard]] int CountActive() const noexcept { return CountAll() - CountInactive(); }
    [[nodiscard]] int CountInactive() const noexcept { return static_cast<int>(m_Stack.size()); }

    [[nodiscard]] std::shared_ptr<T> Get() {
        std::shared_ptr<T> element;
        if (m_Stack.empty()) {
            element = std::make_shared<T>();
            ++m_CountAll;
        } else {
            element = std::move(m_Stack.back());
            m_Stack.pop_back();
        }
        m_InPool[element.get()] = false;
        if (m_ActionOnGet) {
            m_ActionOnGet(*element);
        }
        return element;
    }

    /// Ignores null. Releasing an element that is already in the pool has no effect, so that two later `Get`s never
    /// share it; releasing it twice in a row is also logged.
    void Release(std::shared_ptr<T> element) {
        if (!element) {
            return;
        }
        if (!m_Stack.empty() && m_Stack.back() == element) {
            Detail::ReportRepeatedRelease();
            return;
        }
        bool& inPool = m_InPool[element.get()];
        if (inPool) {
            return;
        }
        inPool = true;
        if (m_ActionOnRelease) {
            m_ActionOnRelease(*element);
        }
        m_Stack.push_back(std::move(element));
    }

    /// Drops the idle elements; they count as active from now on.
    void Clear() {
        for (const auto& element : m_Stack) {
            m_InPool.erase(element.get());
        }
        m_Stack.clear();
    }

private:
    std::vector<std::shared_ptr<T>> m_Stack;
    // Whether each element this pool has seen lies on the stack. An entry is made when an element is first seen and
    // kept, so that getting and releasing a warmed-up pool allocates nothing.
    std::unordered_map<const T*, bool> m_InPool;
    Callback m_ActionOnGet;
    Callback m_ActionOnRelease;
    int m_CountAll = 0;
};

namespace Detail {

/// The process-wide pool of T whose release callback is `Reset`, if there is one.
template <class T, auto Reset>
class SharedPool {
public:
    [[nodiscard]] static std::shared_ptr<T> Get() { return Instance().Get(); }
    static void Release(std::shared_ptr<T> element) { Instance().Release(std::move(element)); }
    /// Get, with the Release at the end of the scope.
    static typename ObjectPool<T>::Lease Borrow() { return typename ObjectPool<T>::Lease(Instance()); }

private:
    static ObjectPool<T>& Instance() {
        static Base::Immortal<ObjectPool<T>> s_Pool(nullptr, Reset);
        return *s_Pool;
    }
};

template <class Container>
void Empty(Container& container) {
    if constexpr (requires { container.clear(); }) {
        container.clear();
    } else {
        container.Clear();
    }
}

template <class Container>
class ContainerPool : public SharedPool<Container, &Empty<Container>> {
public:
    static void Clear(Container& container) { Empty(container); }
};

} // namespace Detail

/// Elements come back as they were released.
template <class T>
using Pool = Detail::SharedPool<T, nullptr>;

/// Lists and maps come back empty, with the room they had grown.
template <class T>
using ListPool = Detail::ContainerPool<std::vector<T>>;
template <class T, class U>
using DictionaryPool = Detail::ContainerPool<Base::OrderedMap<T, U>>;

} // namespace KVN::Utility

namespace KVN {

/// A pooled list of pooled elements, all given back by Dispose or at the end of the proxy's life.
template <class T>
class PooledListProxy {
public:
    using Element = std::shared_ptr<T>;

    [[nodiscard]] static PooledListProxy Create() { return PooledListProxy(Lists::Get()); }
    PooledListProxy(PooledListProxy&&) noexcept = default;
    ~PooledListProxy() { Dispose(); }

    /// Throws ObjectDisposedException after Dispose, as does everything that uses the list.
    [[nodiscard]] std::vector<Element>& List() const {
        if (!m_List) {
            throw Base::ObjectDisposedException("The list has been given back to its pool.");
        }
        return *m_List;
    }

    [[nodiscard]] int Count() const { return static_cast<int>(List().size()); }
    [[nodiscard]] auto begin() const { return List().cbegin(); }
    [[nodiscard]] auto end() const { return List().cend(); }

    T& Add() { return Insert(Count()); }

    T& Insert(int index) {
        const auto position = Position(index, Count());
        return **List().insert(position, Utility::Pool<T>::Get());
    }

    /// The element is not given back to its pool.
    void RemoveAt(int index) { List().erase(Position(index, Count() - 1)); }

    /// `comparison(a, b)` is negative when a goes before b.
    void Sort(const std::function<int(const T&, const T&)>& comparison) {
        std::ranges::sort(List(), [&](const Element& a, const Element& b) { return comparison(*a, *b) < 0; });
    }

    void Dispose() {
        if (!m_List) {
            return;
        }
        for (Element& element : *m_List) {
            Utility::Pool<T>::Release(std::move(element));
        }
        Lists::Release(std::move(m_List));
    }

private:
    using Lists = Utility::ListPool<Element>;

    explicit PooledListProxy(std::shared_ptr<std::vector<Element>> list) noexcept : m_List(std::move(list)) {}

    auto Position(int index, int last) const {
        if (index < 0 || index > last) {
            throw Base::ArgumentOutOfRangeException("The index lies outside the list.");
        }
        return begin() + index;
    }

    std::shared_ptr<std::vector<Element>> m_List;
};

} // namespace KVN
