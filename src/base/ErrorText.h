#pragma once

#include "base/Exception.h"

#include <exception>
#include <string>

namespace Base {

/// An error's parts, for log lines that arrange them themselves. Only our own exceptions have a stack text.
struct ErrorText {
    std::string Message;
    std::string StackTrace;
};

[[nodiscard]] inline ErrorText TextOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& ours) {
        return {ours.Message(), ours.StackTrace()};
    } catch (const std::exception& standard) {
        return {standard.what(), {}};
    } catch (...) {
        return {Describe(error), {}};
    }
}

} // namespace Base
