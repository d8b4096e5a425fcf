#pragma once

#include <cstdint>

namespace NYX {

/// Also known as SDKCore::Method. The names are sent to the Java network library.
enum class HttpMethod : int32_t { Get, Head, Post, Put, Delete, Patch, Merge, Options, TCP, UDP };

} // namespace NYX
