#pragma once

#include "base/Exception.h"

#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace KVN::Utils {

/// The base of collections whose single operations any thread may call. The lock is re-entrant.
class TSCollection {
public:
    /// Brackets several operations, or a walk, so that no other thread comes between them.
    void BeginLock() {
        m_lock.lock();
        ++m_Brackets;
    }

    /// Throws InvalidOperationException unless this thread called BeginLock.
    void EndLock() {
        const std::unique_lock held(m_lock, std::try_to_lock);
        if (!held || m_Brackets == 0) {
            throw Base::InvalidOperationException("EndLock was called by a thread that does not hold the lock.");
        }
        --m_Brackets;
        m_lock.unlock();
    }

    /// The same bracket, ended by the end of the scope.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(m_lock); }

protected:
    ~TSCollection() = default;

private:
    mutable std::recursive_mutex m_lock;
    int m_Brackets = 0;
};

template <class TKey, class TValue>
class TSDictionary final : public TSCollection {
public:
    bool TryGetValue(const TKey& key, TValue& value) const {
        const auto held = Lock();
        const auto found = m_container.find(key);
        value = found != m_container.end() ? found->second : TValue();
        return found != m_container.end();
    }

    bool TryRemove(const TKey& key, TValue& value) {
        const auto held = Lock();
        const auto removed = m_container.extract(key);
        value = removed ? std::move(removed.mapped()) : TValue();
        return !removed.empty();
    }

    /// Stores and answers `addValue` for a new key, else `updateValueFactory(key, oldValue)`, which runs under the
    /// lock.
    template <class Factory>
    TValue AddOrUpdate(const TKey& key, TValue addValue, Factory updateValueFactory) {
        const auto held = Lock();
        TValue old{};
        TValue value = TryGetValue(key, old) ? TValue(updateValueFactory(key, old)) : std::move(addValue);
        m_container.insert_or_assign(key, value);
        return value;
    }

    [[nodiscard]] int Count() const {
        const auto held = Lock();
        return static_cast<int>(m_container.size());
    }

    /// These take no lock: hold it for the whole walk, and add or remove nothing meanwhile.
    [[nodiscard]] auto begin() const noexcept { return m_container.begin(); }
    [[nodiscard]] auto end() const noexcept { return m_container.end(); }

private:
    std::unordered_map<TKey, TValue> m_container;
};

template <class T>
class TSQueue final : public TSCollection {
public:
    void Enqueue(T item) {
        const auto held = Lock();
        m_container.push_back(std::move(item));
    }

    bool TryDequeue(T& result) {
        const auto held = Lock();
        if (m_container.empty()) {
            result = T();
            return false;
        }
        result = std::move(m_container.front());
        m_container.pop_front();
        return true;
    }

    [[nodiscard]] bool IsEmpty() const { return Count() < 1; }

    [[nodiscard]] int Count() const {
        const auto held = Lock();
        return static_cast<int>(m_container.size());
    }

    void Clear() {
        const auto held = Lock();
        m_container.clear();
    }

    /// The live queue, for callers that hold the lock.
    [[nodiscard]] std::deque<T>& Container() noexcept { return m_container; }

private:
    std::deque<T> m_container;
};

} // namespace KVN::Utils
