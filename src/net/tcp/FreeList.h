#pragma once

#include "base/Immortal.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Net::Common {

/// The process's idle objects of one type, at most `MaxIdle` of them. Any thread.
template <class T>
class FreeList {
public:
    /// More than a burst of traffic leaves idle at once; what comes back beyond it is dropped.
    static constexpr size_t MaxIdle = 64;

    /// The one put back last, or a default value when there is none.
    [[nodiscard]] static T Take() {
        FreeList& list = Instance();
        const std::lock_guard lock(list.m_Mutex);
        if (list.m_Idle.empty()) {
            return T();
        }
        T item = std::move(list.m_Idle.back());
        list.m_Idle.pop_back();
        return item;
    }

    static void Put(T item) {
        FreeList& list = Instance();
        const std::lock_guard lock(list.m_Mutex);
        if (list.m_Idle.size() < MaxIdle) {
            list.m_Idle.push_back(std::move(item));
        }
    }

    [[nodiscard]] static size_t IdleCount() {
        FreeList& list = Instance();
        const std::lock_guard lock(list.m_Mutex);
        return list.m_Idle.size();
    }

private:
    static FreeList& Instance() {
        static Base::Immortal<FreeList> s_List;
        return *s_List;
    }

    std::mutex m_Mutex;
    std::vector<T> m_Idle;
};

} // namespace Net::Common
