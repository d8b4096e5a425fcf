#pragma once

#include "base/async/Task.h"

#include <memory>

namespace Engine {

/// A load that the frame loop carries on, whether or not anyone holds it. Poll it, or `co_await load->AsTask()`.
class AsyncOperation {
public:
    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    virtual ~AsyncOperation() = default;

    [[nodiscard]] virtual bool IsDone() { return m_Progress >= 1; }
    /// From 0 to 1.
    [[nodiscard]] float Progress() const noexcept { return m_Progress; }
    [[nodiscard]] Base::Task<> AsTask() const { return m_Task; }

    template <std::derived_from<AsyncOperation> T, class... Args>
    [[nodiscard]] static std::shared_ptr<T> Start(Args&&... args) {
        const auto operation = std::make_shared<T>(std::forward<Args>(args)...);
        operation->m_Task = Run(operation);
        return operation;
    }

protected:
    /// Once a frame until it is done. An exception ends the operation and fails its task.
    virtual void Step() {}

    float m_Progress = 0;

private:
    static Base::Task<> Run(std::shared_ptr<AsyncOperation> operation);

    Base::Task<> m_Task;
};

} // namespace Engine
