/*
 * Ties each named socket error to its text and, where there is one, its errno value. One table
 * serves both lookups, and SocketException builds its message from the name and the number, so a
 * new enumerator needs a row here to be named or to be reached from errno.
 */
#include "net/socket/SocketError.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>

namespace Net {
namespace {

struct Row {
    SocketError Error;
    std::string_view Name;
    // Stays -1 for errors that no errno stands for; real errno values are positive.
    int Errno = -1;
};

constexpr Row Errors[] = {
    {SocketError::Success, "Success", 0},
    {SocketError::OperationAborted, "OperationAborted", ECANCELED},
    {SocketError::AccessDenied, "AccessDenied", EACCES},
    {SocketError::InvalidArgument, "InvalidArgument", EINVAL},
    {SocketError::TooManyOpenSockets, "TooManyOpenSockets", EMFILE},
    {SocketError::WouldBlock, "WouldBlock", EAGAIN},
    {SocketError::AddressFamilyNotSupported, "AddressFamilyNotSupported", EAFNOSUPPORT},
    {SocketError::AddressAlreadyInUse, "AddressAlreadyInUse", EADDRINUSE},
    {SocketError::AddressNotAvailable, "AddressNotAvailable", EADDRNOTAVAIL},
    {SocketError::NetworkDown, "NetworkDown", ENETDOWN},
    {SocketError::NetworkUnreachable, "NetworkUnreachable", ENETUNREACH},
    {SocketError::ConnectionAborted, "ConnectionAborted", ECONNABORTED},
    {SocketError::ConnectionReset, "ConnectionReset", ECONNRESET},
    {SocketError::NotConnected, "NotConnected", ENOTCONN},
    {SocketError::Shutdown, "Shutdown", EPIPE},
    {SocketError::TimedOut, "TimedOut", ETIMEDOUT},
    {SocketError::ConnectionRefused, "ConnectionRefused", ECONNREFUSED},
    {SocketError::HostUnreachable, "HostUnreachable", EHOSTUNREACH},
    {SocketError::Disconnecting, "Disconnecting"},
    {SocketError::HostNotFound, "HostNotFound"},
};

} // namespace

std::string_view ToString(SocketError error) noexcept {
    const Row* row = std::ranges::find(Errors, error, &Row::Error);
    // The names are literals, so the view stays valid for good.
    return row != std::end(Errors) ? row->Name : "SocketError";
}

SocketError SocketErrorFromErrno(int code) noexcept {
    const Row* row = std::ranges::find(Errors, code, &Row::Errno);
    // A code without a row, such as EINTR, becomes the general SocketError.
    return row != std::end(Errors) ? row->Error : SocketError::SocketError;
}

// ConnectionRefused reads "Socket error ConnectionRefused (10061)".
SocketException::SocketException(SocketError error)
    : Exception(fmt::format("Socket error {} ({})", ToString(error), static_cast<int>(error))), m_Error(error) {}

} // namespace Net
