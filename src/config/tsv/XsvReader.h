#pragma once

#include "base/Value.h"

#include <string>

/// Reads a tab-separated file whose header cells, such as "A_INT_max_level", give each column's type and title. The
/// types are INT, FLT, and ARR or MAP for JSON; any other is text.
class XsvReader {
public:
    struct KeyHash {
        size_t operator()(const Base::Value& key) const;
    };
    /// By the value of the first column: the other columns, by title.
    using Rows = Base::OrderedMap<Base::Value, Base::ValueMap, KeyHash>;

    /// The path starts from the application's data folder. A missing file throws; a bad line is logged and ends the
    /// reading, and the rows before it are answered.
    [[nodiscard]] static Rows Parse(const std::string& path);
};
