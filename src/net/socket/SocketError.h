/*
 * Defines the error numbers that the socket classes share and the exception that carries one.
 * System failures pass through SocketErrorFromErrno on their way into a SocketException, while
 * conditions found without errno, such as a timeout, name their enumerator directly.
 */
#pragma once

#include "base/Exception.h"

#include <string_view>

namespace Net {

/// Socket results. The numbers are the same on every platform, and analytics records carry them.
enum class SocketError {
    // Also the answer for an errno value that has no counterpart below.
    SocketError = -1,
    Success = 0,
    OperationAborted = 995,
    AccessDenied = 10013,
    InvalidArgument = 10022,
    TooManyOpenSockets = 10024,
    WouldBlock = 10035,
    AddressFamilyNotSupported = 10047,
    AddressAlreadyInUse = 10048,
    AddressNotAvailable = 10049,
    NetworkDown = 10050,
    NetworkUnreachable = 10051,
    ConnectionAborted = 10053,
    ConnectionReset = 10054,
    NotConnected = 10057,
    Shutdown = 10058,
    TimedOut = 10060,
    ConnectionRefused = 10061,
    HostUnreachable = 10065,
    Disconnecting = 10101,
    HostNotFound = 11001,
};

/// The enumerator's name.
[[nodiscard]] std::string_view ToString(SocketError error) noexcept;
// Takes the errno value itself, not a call's negative result; 0 gives Success.
[[nodiscard]] SocketError SocketErrorFromErrno(int code) noexcept;

class SocketException : public Base::Exception {
public:
    explicit SocketException(SocketError error);
    [[nodiscard]] SocketError Error() const noexcept { return m_Error; }

private:
    SocketError m_Error;
};

} // namespace Net

namespace KVN {
using Net::SocketError;
}
