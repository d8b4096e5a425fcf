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
    /// Where the device refused a file, the result code of the refusal (a Base::ResultCode such as IO or AccessDenied),
    /// which tells one that may pass from one that lasts; else 0.
    uint32_t Cause = 0;

    /// No outcome yet.
    static const RetrieveResult clear;
    static const RetrieveResult success;

    /// Whether the device refused in a way that a later try may not meet: no room, or an I/O error. A refusal that
    /// lasts (rights, a read-only file system, a file or folder in the way, a bad argument, any other failure of an
    /// extraction) gives false, and so does every failure that is not the device's.
    [[nodiscard]] bool RefusalMayPass() const noexcept;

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
    /// The result code to keep as a RetrieveResult's Cause: that of a failure whose CauseOf is DiskFull or
    /// IOException, else 0.
    [[nodiscard]] static uint32_t RefusalCodeOf(const std::exception_ptr& error) noexcept;
};

} // namespace KVN::ResourceManagement
