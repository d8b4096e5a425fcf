/*
 * Fixes ten consecutive integers, 2000 to 2009, as compile-time constants, so that a callback's
 * errorCode can be compared by name; success is 2000, not zero.
 */
#pragma once

/// The result codes of SDK callbacks.
namespace NYX::Codes {

inline constexpr int CODE_SUCCEED = 2000;
inline constexpr int CODE_FAIL = 2001;
inline constexpr int CODE_TOKEN_REQUEST_FAIL = 2002;
inline constexpr int CODE_CANCELED = 2003;
inline constexpr int CODE_REJECT = 2004;
inline constexpr int CODE_ARGS_INVALID = 2005;
inline constexpr int CODE_NOT_FOUND = 2006;
inline constexpr int CODE_ERROR = 2007;
inline constexpr int CODE_TIMEOUT = 2008;
inline constexpr int CODE_EXCEPTION = 2009;

} // namespace NYX::Codes
