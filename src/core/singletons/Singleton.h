#pragma once

#include "base/Immortal.h"

#include <memory>
#include <utility>

namespace KVN::Utility {

/// Gives T one process-wide instance, made on first use. Main thread only.
/// A class with a private constructor befriends its `Singleton<T>`.
template <class T>
class Singleton {
public:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static T& I() {
        if (!Slot()) {
            Slot() = std::shared_ptr<T>(new T());
        }
        return *Slot();
    }

    /// The instance if it exists already, else null.
    [[nodiscard]] static T* Ins() noexcept { return Slot().get(); }

    /// Puts this object, which may be of a derived class, in the place of the instance.
    static void RegisterSingleton(std::shared_ptr<T> singleton) { Slot() = std::move(singleton); }

    /// Lets the instance go; the next I() makes a new one.
    static void Release() { Slot().reset(); }

protected:
    Singleton() = default;
    ~Singleton() = default;

private:
    static std::shared_ptr<T>& Slot() noexcept {
        static Base::Immortal<std::shared_ptr<T>> s_Instance;
        return *s_Instance;
    }
};

} // namespace KVN::Utility

/// As KVN::Utility::Singleton, for a class whose instance retires itself. Spell it `::Singleton<T>`.
template <class T>
class Singleton {
public:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static T& Instance() {
        State& state = GetState();
        if (!state.Current) {
            state.Current = std::shared_ptr<T>(new T());
        }
        return *state.Current;
    }

    /// The next Instance() makes a new object. The old one, which is usually still running this call's caller,
    /// lives until another is retired.
    void CleanInstance() {
        if (State& state = GetState(); state.Current) {
            state.Retired = std::move(state.Current);
        }
    }

protected:
    Singleton() = default;
    ~Singleton() = default;

private:
    struct State {
        std::shared_ptr<T> Current;
        std::shared_ptr<T> Retired;
    };

    static State& GetState() noexcept {
        static Base::Immortal<State> s_State;
        return *s_State;
    }
};
