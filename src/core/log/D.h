#pragma once

#include "base/text/Format.h"

#include <atomic>
#include <string>
#include <string_view>
#include <typeinfo>

// Debug lines, written as "[] [Member] 21:40:17.5081932: text" and only while the debug switch is on. While it is off
// the arguments are not even evaluated. They take a text, or a `{0}` format and its arguments:
//
//     KVN_LOG("Push Group:{0}", name);
#define KVN_LOG(...) KVN_LOG_IN(__func__, __VA_ARGS__)
#define KVN_WARNING(...) KVN_WARNING_IN(__func__, __VA_ARGS__)
#define KVN_DEBUG_ERROR(...) KVN_DEBUG_ERROR_IN(__func__, __VA_ARGS__)

// The same with the member named, for lambdas and for helpers that speak for their caller.
#define KVN_LOG_IN(member, ...) KVN_DETAIL_STAMPED(Log, member, __VA_ARGS__)
#define KVN_WARNING_IN(member, ...) KVN_DETAIL_STAMPED(Warning, member, __VA_ARGS__)
#define KVN_DEBUG_ERROR_IN(member, ...) KVN_DETAIL_STAMPED(Error, member, __VA_ARGS__)

#define KVN_DETAIL_STAMPED(level, member, ...)                                                                         \
    (::KVN::D::I() ? ::KVN::DExtensions::level(::KVN::D::I(), ::KVN::D::Text(__VA_ARGS__), member) : void())

namespace KVN {

/// The logging facade. Any thread. Its own operations write whatever the debug switch says; each takes a text, which
/// is written unchanged, or a `{0}` format and its arguments.
class D {
public:
    /// Null while the debug switch is off, as it is at first.
    [[nodiscard]] static const D* I() noexcept {
        return s_IsDebug.load(std::memory_order_relaxed) ? &s_Instance : nullptr;
    }
    static void SetEnable(bool enable) noexcept { s_IsDebug.store(enable, std::memory_order_relaxed); }

    static void Log(std::string_view msg);
    static void Warning(std::string_view msg);
    static void Error(std::string_view msg);
    static void Notice(std::string_view msg) { Error(msg); }

    template <class First, class... Rest>
    static void Log(std::string_view format, const First& first, const Rest&... rest) {
        Log(Text(format, first, rest...));
    }
    template <class First, class... Rest>
    static void Warning(std::string_view format, const First& first, const Rest&... rest) {
        Warning(Text(format, first, rest...));
    }
    template <class First, class... Rest>
    static void Error(std::string_view format, const First& first, const Rest&... rest) {
        Error(Text(format, first, rest...));
    }

    /// Objects and assertions are not logged in a shipped client.
    static void Log(const Base::AnyObject&) noexcept {}
    template <class... Args>
    static void Assert(bool, std::string_view, const Args&...) noexcept {}

    /// The message that these arguments stand for.
    [[nodiscard]] static std::string_view Text(std::string_view msg) noexcept { return msg; }
    template <class First, class... Rest>
    [[nodiscard]] static std::string Text(std::string_view format, const First& first, const Rest&... rest) {
        return Base::Format(format, first, rest...);
    }

private:
    D() = default;

    static const D s_Instance;
    static std::atomic<bool> s_IsDebug;
};

/// Lines stamped with the calling member and the time of day. The macros above are the short way to them.
namespace DExtensions {

void Log(const D* d, std::string_view msg, std::string_view memberName = __builtin_FUNCTION(),
         std::string_view sourceFilePath = {});
void Warning(const D* d, std::string_view msg, std::string_view memberName = __builtin_FUNCTION(),
             std::string_view sourceFilePath = {});
void Error(const D* d, std::string_view msg, std::string_view memberName = __builtin_FUNCTION(),
           std::string_view sourceFilePath = {});
inline void Assert(const D*, bool, std::string_view, std::string_view = {}, std::string_view = {}) noexcept {}

/// Also names `functions`, unless that is empty, and the type.
void Log(const D* d, const std::type_info& type, std::string_view msg, std::string_view functions,
         std::string_view memberName, std::string_view sourceFilePath);

template <class T>
void Log(const D* d, std::string_view msg, std::string_view functions = {},
         std::string_view memberName = __builtin_FUNCTION(), std::string_view sourceFilePath = {}) {
    Log(d, typeid(T), msg, functions, memberName, sourceFilePath);
}

} // namespace DExtensions

/// Profiling markers, which begin and end a named sample. They cost nothing in a shipped client.
class P {
public:
    static void B(std::string_view) noexcept {}
    static void E() noexcept {}
};

} // namespace KVN
