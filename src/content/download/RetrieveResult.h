#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace KVN::ResourceManagement {

enum class ErrorCode : int32_t {
    Unknown = 0,
    Success = 1,
    DiskFull = 2,
    IOException = 3,
    UserCancel = 4,
    DataProcessFailed = 5
};

/// How a download or a web request ended.
struct RetrieveResult {
    /// What it is about; for a download, the URL.
    std::string Target;
    /// Empty on success.
    std::string Error;
    ErrorCode Code = ErrorCode::Unknown;

    /// No outcome yet.
    static const RetrieveResult clear;
    static const RetrieveResult success;

    friend bool operator==(const RetrieveResult&, const RetrieveResult&) = default;
};

/// Maps the result codes of file operations.
class HResult {
public:
    static constexpr uint32_t ERROR_HANDLE_DISK_FULL = 0x80070027;
    static constexpr uint32_t ERROR_DISK_FULL = 0x80070070;

    /// DiskFull for those two, Success for 0, else Unknown.
    [[nodiscard]] static ErrorCode ToErrorCode(uint32_t errorCode) noexcept;
    /// DiskFull or Unknown: a failure without a code is no success. A manifest's pull that failed as its copy did not
    /// fit is DiskFull too.
    [[nodiscard]] static ErrorCode ToErrorCode(const std::exception_ptr& error) noexcept;
    /// What a failure says of its cause: DiskFull for want of room, IOException when the device refused a file for
    /// another reason (an I/O error, a file system gone read-only), which no new transfer mends and the player is told
    /// apart from the network, and Unknown for the rest. A file cut short is damage, not a failing device.
    [[nodiscard]] static ErrorCode CauseOf(const std::exception_ptr& error) noexcept;
};

} // namespace KVN::ResourceManagement
