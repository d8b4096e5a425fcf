#pragma once

#include <cstddef>
#include <string_view>

namespace NYX {

/// A position in a JSON text, for the readers that take the commonest replies straight into their records and leave
/// everything else to PlainJSON.
struct JsonCursor {
    std::string_view Text;
    size_t At = 0;

    void SkipSpace() {
        while (At < Text.size() && (Text[At] == ' ' || Text[At] == '\n' || Text[At] == '\r' || Text[At] == '\t')) {
            ++At;
        }
    }
    /// Past the character, after any white space; false when another stands there.
    bool Take(char c) {
        SkipSpace();
        if (At < Text.size() && Text[At] == c) {
            ++At;
            return true;
        }
        return false;
    }
};

} // namespace NYX
