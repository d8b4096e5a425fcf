#pragma once

#include "platform/java/Object.h"

#include <functional>
#include <utility>

namespace Java {

namespace Detail {

/// Calls a function with the `leading` values and then the Java arguments, converted to `Parameters`.
template <class... Parameters>
struct Unpack {
    /// A lone parameter of type Arguments takes the list as it comes.
    static constexpr bool TakesAny = sizeof...(Parameters) == 1 && (std::same_as<Parameters, Arguments> && ...);

    static bool Accepts(size_t count) noexcept { return TakesAny || count == sizeof...(Parameters); }

    template <class F, class... Leading>
    static Base::Value Call(const F& function, Arguments arguments, Leading&... leading) {
        const auto call = [&]<size_t... I>(std::index_sequence<I...>) {
            if constexpr (TakesAny) {
                return function(leading..., arguments);
            } else {
                return function(leading..., FromValue<std::remove_cvref_t<Parameters>>(arguments[I])...);
            }
        };
        constexpr std::index_sequence_for<Parameters...> Indices;
        if constexpr (std::is_void_v<decltype(call(Indices))>) {
            call(Indices);
            return {};
        } else {
            return ToValue(call(Indices));
        }
    }
};

template <class Result, class... Parameters>
Unpack<Parameters...> UnpackerOf(const std::function<Result(Parameters...)>&);

} // namespace Detail

/// Our implementation of a Java interface. Java calls it by method name, on threads of its own, and keeps it alive
/// for as long as it holds it. Make it with `make_shared` and add every method before handing it over.
///
///     InitListener() : Proxy("com.example.IInitListener") {
///         On("onFailed", [this](const std::string& message) { Fail(message); });
///     }
class Proxy : public Peer {
public:
    using Peer::Peer;

    /// Methods of one name are told apart by their number of parameters.
    template <class F>
    Proxy& On(std::string method, F handler) {
        using Unpacker = decltype(Detail::UnpackerOf(std::function(handler)));
        m_Methods.push_back({std::move(method), &Unpacker::Accepts,
                             [handler = std::move(handler)](Arguments list) { return Unpacker::Call(handler, list); }});
        return *this;
    }

    /// An error of the handler cannot cross into Java: it is reported, and Java gets null.
    Base::Value Invoke(std::string_view method, Arguments arguments) override;

private:
    struct Method {
        std::string Name;
        bool (*Accepts)(size_t count);
        std::function<Base::Value(Arguments)> Call;
    };

    std::vector<Method> m_Methods;
};

/// A proxy for an interface with one method.
template <class F>
[[nodiscard]] Object Listener(std::string interfaceName, std::string method, F handler) {
    auto proxy = std::make_shared<Proxy>(std::move(interfaceName));
    proxy->On(std::move(method), std::move(handler));
    return proxy;
}

[[nodiscard]] Object Runnable(std::function<void()> action);

} // namespace Java
