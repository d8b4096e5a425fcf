#pragma once

#include "base/async/Task.h"
#include <optional>

namespace KVN::ResourceManagement {

namespace TaskCancelExtension {

/// The task's outcome; any failure first cancels `cts`, and with it the tasks that run beside this one.
///
/// To await several, use WhenAllLinked: a sibling that is cancelled can end before the task that caused it.
template <class T>
Base::Task<T> WithLinkedCancel(Base::Task<T> task, std::optional<Base::CancellationSource> cts) {
    try {
        co_return co_await task;
    } catch (...) {
        if (cts) {
            cts->Cancel();
        }
        throw;
    }
}

/// Awaits them all. The first failure cancels `cts` and is the one reported.
template <class T>
Base::Task<> WhenAllLinked(const std::vector<Base::Task<T>>& tasks, const Base::CancellationSource& cts) {
    return WithLinkedCancel(Base::WhenAll(tasks), cts);
}

} // namespace TaskCancelExtension

} // namespace KVN::ResourceManagement
