#pragma once

#include "base/Exception.h"

#include <array>
#include <concepts>
#include <cstring>
#include <functional>
#include <memory>
#include <typeinfo>

namespace Base {

template <class Signature>
class Delegate;

/// The name a delegate is known by in messages about it; see KVN_NAMED.
struct DelegateName {
    const char* Text;

    /// The last identifier of the source text of a delegate's arguments: "Hide" for "this, &LogoLoading::Hide". Null
    /// when the text ends in no identifier, as a lambda's does, so that it is not named by an empty text.
    static consteval DelegateName Of(const char* source) {
        const char* end = source;
        while (*end != '\0') {
            ++end;
        }
        const char* begin = end;
        while (begin != source && IsWordChar(begin[-1])) {
            --begin;
        }
        return {begin == end ? nullptr : begin};
    }

private:
    static consteval bool IsWordChar(char c) {
        return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }
};

/// A delegate that carries its method's name, for logs: `KVN_NAMED(this, &Class::Method)` or `KVN_NAMED(&Function)`.
/// A member pointer keeps no name, its layout differs between processors, and a free function in an unnamed namespace
/// is in no symbol table; the source text is the one place the name is certain, so it is taken from there.
#define KVN_NAMED(...) {::Base::DelegateName::Of(#__VA_ARGS__), __VA_ARGS__}

/// A callable that can be compared, so that it can be removed from where it was added.
///
/// Two delegates are equal when they name the same function, the same method of the same object, or the same
/// lambda expression with the same owner (or with no captures). Any other callable equals only its own copies.
/// Copies share the callable, and a call keeps it alive, so a running handler may replace or remove itself.
///
/// An object with a `WeakHandle()` (every engine object) or a `weak_from_this()` is held weakly: once it is gone the
/// delegate is Expired() and calling it does nothing. Any other object must outlive the delegate's use.
template <class R, class... Args>
class Delegate<R(Args...)> {
public:
    Delegate() noexcept = default;
    Delegate(std::nullptr_t) noexcept {}

    template <class F>
        requires(!std::same_as<std::remove_cvref_t<F>, Delegate> && std::is_invocable_r_v<R, std::decay_t<F>&, Args...>)
    Delegate(F&& function) {
        using Callable = std::decay_t<F>;
        Callable callable(std::forward<F>(function));
        if constexpr (requires { callable == nullptr; } && !std::is_empty_v<Callable>) {
            if (callable == nullptr) {
                return;
            }
        }
        Identity identity;
        if constexpr (std::is_pointer_v<Callable>) {
            identity.SetCode(callable);
        } else if constexpr (std::is_empty_v<Callable>) {
            identity.Type = &typeid(Callable);
        }
        Bind(identity, Unguarded{}, std::move(callable));
    }

    /// `{this, &Class::Method}`, or `{this, [this] { ... }}` for a lambda that lives only as long as its owner.
    template <class T, class F>
    Delegate(T* owner, F function) {
        Identity identity{.Owner = AddressOf(owner), .OwnerType = &typeid(*owner)};
        if constexpr (std::is_member_function_pointer_v<F>) {
            identity.SetCode(function);
            Bind(identity, GuardOf(owner), std::bind_front(function, owner));
        } else {
            identity.Type = &typeid(F);
            Bind(identity, GuardOf(owner), std::move(function));
        }
    }

    /// The same, known in logs by `name`.
    template <class F>
    Delegate(DelegateName name, F&& function) : Delegate(std::forward<F>(function)) {
        if (m_Target) {
            m_Target->Id.Name = name.Text;
        }
    }
    template <class T, class F>
    Delegate(DelegateName name, T* owner, F function) : Delegate(owner, std::move(function)) {
        m_Target->Id.Name = name.Text;
    }

    R operator()(Args... args) const {
        if (!m_Target) {
            throw NullReferenceException("An empty delegate was called.");
        }
        const std::shared_ptr<Target> pinned = m_Target;
        return pinned->Call(std::forward<Args>(args)...);
    }

    /// For per-frame loops that keep the delegate alive across the call themselves. It must not be empty.
    R CallUnpinned(Args... args) const { return m_Target->Call(std::forward<Args>(args)...); }

    explicit operator bool() const noexcept { return m_Target != nullptr; }
    [[nodiscard]] bool Expired() const noexcept { return m_Target && m_Target->Expired(); }

    /// The bound object's address and class; null for a free function or an unowned lambda.
    [[nodiscard]] const void* Owner() const noexcept { return m_Target ? m_Target->Id.Owner : nullptr; }
    [[nodiscard]] const std::type_info* OwnerType() const noexcept {
        return m_Target ? m_Target->Id.OwnerType : nullptr;
    }
    /// The method's or function's name, when the delegate was made with one; it takes no part in comparisons.
    [[nodiscard]] const char* Name() const noexcept { return m_Target ? m_Target->Id.Name : nullptr; }

    friend bool operator==(const Delegate& a, const Delegate& b) noexcept {
        if (a.m_Target == b.m_Target) {
            return true;
        }
        // A new object may be born at a dead one's address; it does not inherit that one's handlers.
        return a && b && a.m_Target->Id.Matches(b.m_Target->Id) && a.Expired() == b.Expired();
    }

private:
    struct Identity {
        const void* Owner = nullptr;
        const std::type_info* OwnerType = nullptr;
        const std::type_info* Type = nullptr;
        const char* Name = nullptr;
        std::array<unsigned char, 2 * sizeof(void*)> Code{};

        template <class Pointer>
        void SetCode(Pointer pointer) noexcept {
            static_assert(sizeof pointer <= sizeof Code);
            Type = &typeid(Pointer);
            std::memcpy(Code.data(), &pointer, sizeof pointer);
        }

        [[nodiscard]] bool Matches(const Identity& other) const noexcept {
            return Type && other.Type && *Type == *other.Type && Owner == other.Owner && Code == other.Code;
        }
    };

    struct Target {
        Identity Id;
        virtual ~Target() = default;
        virtual R Call(Args&&... args) = 0;
        [[nodiscard]] virtual bool Expired() const noexcept = 0;
    };

    // A guard answers, when called, something that is true while the owner lives and keeps a shared owner alive.
    struct Unguarded {
        bool operator()() const noexcept { return true; }
    };

    template <class Guard, class F>
    struct Bound final : Target {
        [[no_unique_address]] Guard Lock;
        F Function;

        Bound(Guard guard, F function) : Lock(std::move(guard)), Function(std::move(function)) {}
        bool Expired() const noexcept override { return !Lock(); }

        R Call(Args&&... args) override {
            if (const auto alive = Lock()) {
                return static_cast<R>(std::invoke(Function, std::forward<Args>(args)...));
            }
            if constexpr (std::is_void_v<R> || std::is_default_constructible_v<R>) {
                return R();
            } else {
                throw NullReferenceException("A delegate was called after its object was destroyed.");
            }
        }
    };

    template <class T>
    static auto GuardOf(T* owner) {
        if constexpr (requires { owner->WeakHandle(); }) {
            return [handle = owner->WeakHandle()] { return static_cast<bool>(handle); };
        } else if constexpr (requires { owner->weak_from_this(); }) {
            // An object that no shared_ptr owns yet is taken to outlive the delegate, like any plain object.
            return [weak = owner->weak_from_this(), shared = !owner->weak_from_this().expired(), owner] {
                using Pointer = decltype(weak.lock());
                return shared ? weak.lock() : Pointer(Pointer(), owner);
            };
        } else {
            return Unguarded{};
        }
    }

    template <class T>
    static const void* AddressOf(T* owner) noexcept {
        if constexpr (std::is_polymorphic_v<T>) {
            return dynamic_cast<const void*>(owner);
        } else {
            return owner;
        }
    }

    template <class Guard, class F>
    void Bind(const Identity& identity, Guard guard, F function) {
        m_Target.reset(new Bound<Guard, F>(std::move(guard), std::move(function)));
        m_Target->Id = identity;
    }

    std::shared_ptr<Target> m_Target;
};

} // namespace Base
