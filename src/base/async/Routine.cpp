/*
 * Steps a coroutine by hand through a promise that copies of a Routine share. MoveNext resumes the
 * body, which leaves its yield in Current or its exception in Error before control comes back.
 */
#include "base/async/Routine.h"

#include "base/Exception.h"

#include <utility>

namespace Base {
namespace {

auto HandleOf(Routine::promise_type& promise) {
    return std::coroutine_handle<Routine::promise_type>::from_promise(promise);
}

} // namespace

Routine Routine::promise_type::get_return_object() {
    Routine routine;
    // The promise lies inside the coroutine frame, so the deleter destroys the whole frame instead
    // of deleting the promise.
    routine.m_Promise.reset(this, [](promise_type* promise) { HandleOf(*promise).destroy(); });
    return routine;
}

std::suspend_always Routine::promise_type::yield_value(Yield wait) {
    Current = std::move(wait);
    return {};
}

void Routine::promise_type::return_void() {
    Current = nullptr;
}

void Routine::promise_type::unhandled_exception() noexcept {
    Current = nullptr;
    Error = std::current_exception();
}

bool Routine::MoveNext() const {
    if (IsDone()) {
        return false;
    }
    // The step may drop every other copy, this one included.
    const std::shared_ptr<promise_type> promise = m_Promise;
    if (std::exchange(promise->Running, true)) {
        throw InvalidOperationException("A routine cannot step itself.");
    }
    HandleOf(*promise).resume();
    promise->Running = false;
    if (promise->Error) {
        // Taken out as it is thrown, so it is thrown once; later calls find the routine done and
        // return false.
        std::rethrow_exception(std::exchange(promise->Error, nullptr));
    }
    return !HandleOf(*promise).done();
}

const Routine::Yield& Routine::Current() const noexcept {
    static const Yield s_Nothing;
    return m_Promise ? m_Promise->Current : s_Nothing;
}

bool Routine::IsDone() const noexcept {
    // done() may be asked only of a suspended coroutine, so Running is tested first.
    return !m_Promise || (!m_Promise->Running && HandleOf(*m_Promise).done());
}

} // namespace Base
