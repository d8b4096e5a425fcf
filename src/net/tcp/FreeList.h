#pragma once

#include "base/Immortal.h"

#include <memory>
#include <mutex>
#include <vector>

namespace Net::Common {

/// The process's idle objects of one type. Any thread.
template <class T>
class FreeList {
public:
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
        list.m_Idle.push_back(std::move(item));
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
