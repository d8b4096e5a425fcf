#pragma once

#include "base/Bytes.h"

#include <atomic>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

/// Begins the function in which a patch names its replacements.
///
///     KVN_CODE_PATCH(patch) { patch.Replace("Shop.Price", &FixedPrice); }
#define KVN_CODE_PATCH(patch)                                                                                          \
    extern "C" __attribute__((visibility("default"))) void KvnDescribePatch(::Engine::Patch& patch)

namespace Engine {

namespace Detail {

using AnyFunction = void (*)();

struct PatchSlot {
    const std::type_info* Signature = nullptr;
    std::atomic<AnyFunction> Replacement = nullptr;
};

[[nodiscard]] const PatchSlot& DeclarePatchSlot(std::string name, const std::type_info& signature);

} // namespace Detail

template <class Signature>
class Patchable;

/// An entry of the table of functions that patches may replace. Define it at namespace scope, so that it is in the
/// table before any patch arrives. Any thread may call it.
///
///     const Engine::Patchable<int(int)> Price("Shop.Price", &ListPrice);
template <class R, class... Args>
class Patchable<R(Args...)> {
public:
    Patchable(std::string name, R (*function)(Args...))
        : m_Slot(Detail::DeclarePatchSlot(std::move(name), typeid(R(Args...)))), m_Function(function) {}

    R operator()(Args... args) const {
        const auto replacement = reinterpret_cast<R (*)(Args...)>(m_Slot.Replacement.load());
        return (replacement ? replacement : m_Function)(std::forward<Args>(args)...);
    }

private:
    const Detail::PatchSlot& m_Slot;
    R (*m_Function)(Args...);
};

/// The replacements of one patch. They take effect together or not at all.
class Patch {
public:
    template <class R, class... Args>
    void Replace(std::string name, R (*function)(Args...)) {
        m_Entries.push_back({std::move(name), &typeid(R(Args...)), reinterpret_cast<Detail::AnyFunction>(function)});
    }

private:
    friend class PatchRuntime;

    struct Entry {
        std::string Name;
        const std::type_info* Signature;
        Detail::AnyFunction Function;
    };

    std::vector<Entry> m_Entries;
};

class PatchRuntime {
public:
    /// Checks the signature, then applies the patch. Throws, changing nothing, when the check fails, when the table
    /// has no function of a given name and signature or, with `checkNew`, when that function is patched already.
    static void Load(Base::ByteView container, bool checkNew = false);
    /// Restores every function. The patches' code stays mapped, as another thread may be inside it.
    static void UnloadAll();
    [[nodiscard]] static size_t LoadedCount();
};

} // namespace Engine
