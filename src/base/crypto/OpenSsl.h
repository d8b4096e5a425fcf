// Shared by the sources in this folder; no public header includes it.
#pragma once

#include "base/Exception.h"

#include <memory>

#include <openssl/err.h>
#include <openssl/evp.h>

namespace Base::OpenSsl {

/// Clears the thread's error queue on failure, where a stale entry would confuse its next TLS call.
inline void Require(bool condition, const char* message = "A cryptographic operation failed.") {
    if (!condition) {
        ERR_clear_error();
        throw CryptographicException(message);
    }
}

template <class T>
using Owned = std::unique_ptr<T, void (*)(T*)>;

template <class T>
[[nodiscard]] Owned<T> Own(T* object, void (*release)(T*), const char* message = "The key is not valid.") {
    Require(object != nullptr, message);
    return {object, release};
}

} // namespace Base::OpenSsl
