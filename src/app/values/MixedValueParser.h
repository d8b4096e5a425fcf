#pragma once

#include "core/values/MixedValue.h"
#include "platform/engine/Math.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KVN {

/// Turns the texts of game data into typed cells. Components are separated by "," and array elements by ";"; a number
/// that cannot be read is 0. A vector or colour with too few components gives no cell.
class MixedValueParser {
public:
    using Cell = std::shared_ptr<MixedValue>;
    /// An absent text throws ArgumentNullException, except in the first four parsers.
    using Text = std::optional<std::string_view>;

    /// Logs an error and answers null for an unknown type name.
    [[nodiscard]] static Cell FromString(Text value, std::string_view ctype);
    [[nodiscard]] static std::vector<std::string> GetRegisteredTypes();

    /// As "vector3" and "color_rgba255" read them.
    [[nodiscard]] static std::string ToString(const Engine::Vector3& value);
    [[nodiscard]] static std::string ToString(const Engine::Color& color);

    [[nodiscard]] static Cell MVParser_bool(Text value);
    [[nodiscard]] static Cell MVParser_int(Text value);
    [[nodiscard]] static Cell MVParser_float(Text value);
    /// The cell holds a std::string, or nothing for an absent text.
    [[nodiscard]] static Cell MVParser_string(Text value);
    [[nodiscard]] static Cell MVParser_vector2(Text value);
    [[nodiscard]] static Cell MVParser_vector3(Text value);
    [[nodiscard]] static Cell MVParser_quaternion(Text value);
    [[nodiscard]] static Cell MVParser_color_rgba(Text value);
    [[nodiscard]] static Cell MVParser_color_rgba255(Text value);
    [[nodiscard]] static Cell MVParser_color_rgb255(Text value);
    /// Arrays are held as std::vector.
    [[nodiscard]] static Cell MVParser_int_array(Text value);
    [[nodiscard]] static Cell MVParser_string_array(Text value);
    [[nodiscard]] static Cell MVParser_float_array(Text value);
    /// Throws FormatException for an element with fewer than three components.
    [[nodiscard]] static Cell MVParser_vector3_array(Text value);
    [[nodiscard]] static Cell MVParser_track_direction_type(Text value);
};

} // namespace KVN
