#pragma once

#include "base/Bytes.h"
#include "base/io/Stream.h"

#include <exception>
#include <string>

namespace Engine {

/// The writes of kept files that the disk refused (Base::KeptFile::WriteOrHold), tried again every two seconds of the
/// engine's clock, on a thread of their own, until each has landed: a change made on a full disk reaches the disk soon
/// after there is space again, so that a kill then does not lose it. Any thread.
class KeptWrites {
public:
    static constexpr int RetrySeconds = 2;

    /// As Base::KeptFile::WriteOrHold; a write that is held starts the retries.
    static bool WriteOrHold(const std::string& path, Base::ByteView bytes, std::string* why = nullptr,
                            Base::FileRights rights = Base::FileRights::Usual, std::exception_ptr* refusal = nullptr);
    static bool WriteOrHold(const std::string& path, std::string_view text, std::string* why = nullptr);
};

} // namespace Engine
