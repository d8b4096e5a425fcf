#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace Base {

/// Result codes that error handling tells apart.
namespace ResultCode {
inline constexpr uint32_t Unspecified = 0x80131500;
inline constexpr uint32_t IO = 0x80131620;
inline constexpr uint32_t FileNotFound = 0x80070002;
inline constexpr uint32_t PathNotFound = 0x80070003;
inline constexpr uint32_t AccessDenied = 0x80070005;
inline constexpr uint32_t DiskFull = 0x80070070;
} // namespace ResultCode

/// The base of every exception we throw. Derive with `using Exception::Exception;`; the type name is the class's.
class Exception : public std::exception {
public:
    explicit Exception(std::string message = {}, uint32_t code = ResultCode::Unspecified);

    [[nodiscard]] const char* what() const noexcept override { return m_Message.c_str(); }
    [[nodiscard]] const std::string& Message() const noexcept { return m_Message; }
    [[nodiscard]] uint32_t Code() const noexcept { return m_Code; }
    /// The class's name without its namespace.
    [[nodiscard]] std::string TypeName() const;
    /// Where it was made, one "  at function" line per frame.
    [[nodiscard]] std::string StackTrace() const;

private:
    std::string m_Message;
    uint32_t m_Code;
    int m_FrameCount;
    std::array<void*, 24> m_Frames;
};

// clang-format off
struct ArgumentException : Exception { using Exception::Exception; };
struct ArgumentNullException : ArgumentException { using ArgumentException::ArgumentException; };
struct ArgumentOutOfRangeException : ArgumentException { using ArgumentException::ArgumentException; };
struct CryptographicException : Exception { using Exception::Exception; };
struct FormatException : Exception { using Exception::Exception; };
struct IndexOutOfRangeException : Exception { using Exception::Exception; };
struct InvalidCastException : Exception { using Exception::Exception; };
struct InvalidDataException : Exception { using Exception::Exception; };
struct InvalidOperationException : Exception { using Exception::Exception; };
struct KeyNotFoundException : Exception { using Exception::Exception; };
struct MissingMemberException : Exception { using Exception::Exception; };
struct NotSupportedException : Exception { using Exception::Exception; };
struct NullReferenceException : Exception { using Exception::Exception; };
struct ObjectDisposedException : InvalidOperationException { using InvalidOperationException::InvalidOperationException; };
struct OverflowException : Exception { using Exception::Exception; };
struct TimeoutException : Exception { using Exception::Exception; };
// clang-format on

struct OperationCanceledException : Exception {
    explicit OperationCanceledException(std::string message = "The operation was canceled.")
        : Exception(std::move(message)) {}
};

struct IOException : Exception {
    explicit IOException(std::string message, uint32_t code = ResultCode::IO) : Exception(std::move(message), code) {}
};

struct EndOfStreamException : IOException {
    explicit EndOfStreamException(std::string message = "Unable to read beyond the end of the stream.")
        : IOException(std::move(message)) {}
};

struct FileNotFoundException : IOException {
    explicit FileNotFoundException(std::string message) : IOException(std::move(message), ResultCode::FileNotFound) {}
};

struct DirectoryNotFoundException : IOException {
    explicit DirectoryNotFoundException(std::string message)
        : IOException(std::move(message), ResultCode::PathNotFound) {}
};

/// "TypeName: message", followed by the stack text when there is one.
[[nodiscard]] std::string Describe(const std::exception& error);
[[nodiscard]] std::string Describe(const std::exception_ptr& error);

/// The calling thread's stack, one "  at function" line per frame, without the innermost `skip` callers.
[[nodiscard]] std::string CurrentStackTrace(int skip = 0);

/// Hands an error that has no caller to reach (a task nobody awaits, a pool job) to the installed sink.
/// The engine installs its log; until then it goes to standard error. Any thread.
void ReportUnhandled(const std::exception_ptr& error) noexcept;
using UnhandledSink = void (*)(const std::exception_ptr&);
/// Answers the sink it replaces, so that whoever installs one for a while can put the earlier one back.
UnhandledSink SetUnhandledSink(UnhandledSink sink) noexcept;

} // namespace Base
