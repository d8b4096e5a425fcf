#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

namespace Base {

namespace Detail {
struct CancellationState;
}

/// Keeps a cancellation callback registered for as long as it lives.
class [[nodiscard]] CancellationRegistration {
public:
    CancellationRegistration() noexcept = default;
    CancellationRegistration(CancellationRegistration&&) noexcept = default;
    CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
    ~CancellationRegistration();

private:
    friend class CancellationToken;

    std::weak_ptr<Detail::CancellationState> m_State;
    uint64_t m_Id = 0;
};

/// The listening side of a cancellation. A default token is never cancelled. Any thread.
class CancellationToken {
public:
    CancellationToken() noexcept = default;

    [[nodiscard]] bool CanBeCanceled() const noexcept { return m_State != nullptr; }
    [[nodiscard]] bool IsCancellationRequested() const noexcept;
    void ThrowIfCancellationRequested() const;

    /// The callback runs once, on the cancelling thread; at once when the token is cancelled already. Dropping the
    /// registration does not wait for a call under way on another thread.
    CancellationRegistration Register(std::function<void()> callback) const;

private:
    friend class CancellationSource;

    std::shared_ptr<Detail::CancellationState> m_State;
};

/// The cancelling side. Copies share one state; destroying a source cancels nothing.
class CancellationSource {
public:
    CancellationSource();
    /// A source that is also cancelled by any of the tokens.
    [[nodiscard]] static CancellationSource Linked(std::initializer_list<CancellationToken> tokens);

    [[nodiscard]] const CancellationToken& Token() const noexcept { return m_Token; }
    [[nodiscard]] bool IsCancellationRequested() const noexcept { return m_Token.IsCancellationRequested(); }
    /// Runs the callbacks, newest first. One that throws is reported and the rest still run.
    void Cancel() const;

private:
    CancellationToken m_Token;
};

} // namespace Base
