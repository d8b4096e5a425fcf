#pragma once

#include "base/Exception.h"
#include "platform/java/Object.h"
#include "sdk/core/log/LogUtil.h"

#include <string_view>

namespace NYX {

/// A Java object, and call forms that log a failure instead of throwing it.
class AndroidObject : public Java::Object {
public:
    template <class... Args>
    explicit AndroidObject(std::string_view className, const Args&... args) : Object(Java::New(className, args...)) {}

    /// False for a null object and on failure.
    template <class... Args>
    static bool CallSafe(const Java::Object& object, std::string_view methodName, const Args&... args) {
        return Guard(object, "object void", methodName, nullptr, [&] { object.Call(methodName, args...); });
    }
    template <class... Args>
    static bool CallStaticSafe(const Java::Object& javaClass, std::string_view methodName, const Args&... args) {
        return Guard(javaClass, "static void", methodName, nullptr, [&] { javaClass.CallStatic(methodName, args...); });
    }

    /// `def` for a null object and on failure.
    template <class T, class... Args>
    static T CallSafeWithDef(const Java::Object& object, std::string_view methodName, T def, const Args&... args) {
        const Base::Value shown = Java::ToValue(def);
        Guard(object, "object", methodName, &shown, [&] { def = object.Call<T>(methodName, args...); });
        return def;
    }
    template <class T, class... Args>
    static T CallStaticSafeWithDef(const Java::Object& javaClass, std::string_view methodName, T def,
                                   const Args&... args) {
        const Base::Value shown = Java::ToValue(def);
        Guard(javaClass, "static", methodName, &shown, [&] { def = javaClass.CallStatic<T>(methodName, args...); });
        return def;
    }

    /// On this object. Having no default, these two do throw. A vector is passed as one Java array.
    template <class T, class... Args>
    T CallSafe(std::string_view methodName, const Args&... args) const {
        return Call<T>(methodName, args...);
    }
    template <class T, class... Args>
    T CallStaticSafe(std::string_view methodName, const Args&... args) const {
        return CallStatic<T>(methodName, args...);
    }

private:
    template <class F>
    static bool Guard(const Java::Object& target, std::string_view kind, std::string_view methodName,
                      const Base::Value* def, F call) {
        if (!target) {
            return false;
        }
        try {
            call();
            return true;
        } catch (const std::exception& error) {
            NYX_LOG("Exception call android {0} method.e={1} methodName={2}{3}", kind, Base::Describe(error),
                    methodName, def ? Base::Format(" def={0}", *def) : std::string());
            return false;
        }
    }
};

} // namespace NYX
