#pragma once

#include "base/async/Task.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Q9 {

/// The answer to one GM command: an error text, a result text, or neither.
class GMResult {
public:
    std::string Error;
    std::string Result;

    /// One shared answer with both texts empty. Nobody changes it.
    static const std::shared_ptr<GMResult> empty;

    /// A new answer that holds only the error.
    [[nodiscard]] static std::shared_ptr<GMResult> Failure(std::string error) {
        auto result = std::make_shared<GMResult>();
        result->Error = std::move(error);
        return result;
    }
};

using GMResultPtr = std::shared_ptr<GMResult>;

/// Runs the commands that the client does not know, elsewhere. A null answer counts as GMResult::empty.
class IGMService {
public:
    virtual ~IGMService() = default;
    virtual Base::Task<GMResultPtr> Request(std::string command, std::vector<std::string> args) = 0;
};

} // namespace Q9
