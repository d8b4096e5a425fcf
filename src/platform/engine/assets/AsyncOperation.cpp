/*
 * Steps an operation once a frame until it is done; the coroutine's own reference keeps it alive
 * meanwhile.
 */
#include "platform/engine/assets/AsyncOperation.h"

#include "base/ScopeExit.h"
#include "platform/engine/Waits.h"

namespace Engine {

Base::Task<> AsyncOperation::Run(std::shared_ptr<AsyncOperation> operation) {
    // Also runs when Step() throws, so pollers don't wait forever.
    const Base::ScopeExit finish([&] { operation->m_Progress = 1; });
    do {
        co_await NextFrame();
        operation->Step();
    } while (!operation->IsDone());
}

} // namespace Engine
