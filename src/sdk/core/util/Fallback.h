#pragma once

#include "base/Exception.h"
#include "sdk/core/log/LogUtil.h"

#include <string_view>
#include <type_traits>

namespace NYX::Detail {

/// What `read` answers, or `fallback` when it throws. With a `logPrefix` the error is logged behind it.
template <class F, class T = std::invoke_result_t<F>>
[[nodiscard]] T ReadOr(F read, std::type_identity_t<T> fallback = {}, std::string_view logPrefix = {}) {
    try {
        return read();
    } catch (const std::exception& error) {
        if (!logPrefix.empty()) {
            NYX_LOG("{0}{1}", logPrefix, Base::Describe(error));
        }
        return fallback;
    }
}

/// For a request whose failure nobody can act on.
template <class F>
void IgnoreFailure(F request) {
    try {
        request();
    } catch (const std::exception&) {
    }
}

} // namespace NYX::Detail
