/*
 * Sorts failures into the few outcomes that a download reports. Result codes are mapped first, and
 * exceptions are rethrown inside a try block so that their type and code can be examined. CauseOf
 * refines that mapping for file errors, and RefusalCodeOf relies on CauseOf to decide whether a
 * code is worth keeping.
 */
#include "content/download/RetrieveResult.h"

#include "base/Exception.h"
#include "content/manifest/BundleManifestDownloader.h"

namespace KVN::ResourceManagement {

const RetrieveResult RetrieveResult::clear{};
const RetrieveResult RetrieveResult::success{.Code = ErrorCode::Success};

bool RetrieveResult::RefusalMayPass() const noexcept {
    // An IOException whose Cause is AccessDenied gives false; the same code with Cause IO gives
    // true.
    return Code == ErrorCode::DiskFull || (Code == ErrorCode::IOException && Cause == Base::ResultCode::IO);
}

ErrorCode HResult::ToErrorCode(uint32_t errorCode) noexcept {
    if (errorCode == ERROR_HANDLE_DISK_FULL || errorCode == ERROR_DISK_FULL) {
        return ErrorCode::DiskFull;
    }
    return errorCode == 0 ? ErrorCode::Success : ErrorCode::Unknown;
}

ErrorCode HResult::ToErrorCode(const std::exception_ptr& error) noexcept {
    if (!error) {
        return ErrorCode::Unknown;
    }
    try {
        std::rethrow_exception(error);
    } catch (const BundleManifestRequestException& pull) {
        // A manifest pulled whole that could not be kept failed for want of space, not of the network.
        if (pull.InnerException() && ToErrorCode(pull.InnerException()) == ErrorCode::DiskFull) {
            return ErrorCode::DiskFull;
        }
        return pull.Code() == 0 ? ErrorCode::Unknown : ToErrorCode(pull.Code());
    } catch (const Base::Exception& ours) {
        // Code 0 is caught here because the numeric overload would turn it into Success, and
        // something was thrown.
        return ours.Code() == 0 ? ErrorCode::Unknown : ToErrorCode(ours.Code());
    } catch (...) {
        return ErrorCode::Unknown;
    }
}

ErrorCode HResult::CauseOf(const std::exception_ptr& error) noexcept {
    const ErrorCode code = ToErrorCode(error);
    try {
        std::rethrow_exception(error);
    } catch (const Base::EndOfStreamException&) {
        // Stands ahead of the IOException clause so that a file cut short is not reported as a
        // refusal by the device.
        return code;
    } catch (const Base::IOException&) {
        return code == ErrorCode::DiskFull ? code : ErrorCode::IOException;
    } catch (...) {
        return code;
    }
}

uint32_t HResult::RefusalCodeOf(const std::exception_ptr& error) noexcept {
    if (const ErrorCode cause = CauseOf(error); cause != ErrorCode::DiskFull && cause != ErrorCode::IOException) {
        return 0;
    }
    try {
        std::rethrow_exception(error);
    } catch (const Base::Exception& ours) {
        return ours.Code();
    } catch (...) {
        return 0;
    }
}

} // namespace KVN::ResourceManagement
