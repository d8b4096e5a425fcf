/*
 * Looks up a parser by type name and has it turn one text into a cell. The vector, quaternion and
 * colour parsers go through FromComponents and the number arrays through ParseList; both paths end
 * in ParseOrDefault, which puts a zero in place of an unreadable number. Nothing is kept between
 * calls, so they need no order. A null cell and a cell that holds nothing are different answers,
 * and callers have to tell them apart.
 */
#include "app/values/MixedValueParser.h"

#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "core/log/D.h"
#include "core/tracks/TrackInfo.h"

namespace KVN {
namespace {

using Cell = MixedValueParser::Cell;
using Text = MixedValueParser::Text;
using Floats = std::vector<float>;

constexpr float ByteScale = 255;

// FromString and GetRegisteredTypes both read this table, so a parser without an entry can be
// called directly but not by name. The first match wins, so keep the names unique.
constexpr std::pair<std::string_view, Cell (*)(Text)> StringParserMap[] = {
    {"bool", &MixedValueParser::MVParser_bool},
    {"int", &MixedValueParser::MVParser_int},
    {"float", &MixedValueParser::MVParser_float},
    {"string", &MixedValueParser::MVParser_string},
    {"vector2", &MixedValueParser::MVParser_vector2},
    {"vector3", &MixedValueParser::MVParser_vector3},
    {"quaternion", &MixedValueParser::MVParser_quaternion},
    {"color_rgba", &MixedValueParser::MVParser_color_rgba},
    {"color_rgba255", &MixedValueParser::MVParser_color_rgba255},
    {"color_rgb255", &MixedValueParser::MVParser_color_rgb255},
    {"int_array", &MixedValueParser::MVParser_int_array},
    {"string_array", &MixedValueParser::MVParser_string_array},
    {"float_array", &MixedValueParser::MVParser_float_array},
    {"vector3_array", &MixedValueParser::MVParser_vector3_array},
    {"track_dir", &MixedValueParser::MVParser_track_direction_type},
};

// An empty text passes; an absent one throws. The view still points at the caller's characters.
std::string_view Required(Text text) {
    if (!text) {
        throw Base::ArgumentNullException("There is no text to parse.");
    }
    return *text;
}

// Absent text counts as empty here, which is why the bool, int and float parsers do not throw for
// it.
template <class T>
T ParseOrDefault(Text text) {
    return Base::TryParse<T>(text.value_or("")).value_or(T());
}

// An unreadable part keeps its place as 0, so the others do not shift: "1;x;3" gives 1, 0, 3.
template <class T>
std::vector<T> ParseList(Text text, char separator) {
    std::vector<T> values;
    for (const std::string& part : Base::Split(Required(text), separator)) {
        values.push_back(ParseOrDefault<T>(part));
    }
    return values;
}

template <class Make>
Cell FromComponents(Text text, size_t needed, Make make, float divisor = 1) {
    Floats components = ParseList<float>(text, ',');
    for (float& component : components) {
        component /= divisor;
    }
    // The count is checked before `make`, which indexes without a check. With three needed, "1,2"
    // gives null, "1,x,3" passes as 1, 0, 3, and the fourth number of "1,2,3,4" is ignored.
    return components.size() < needed ? nullptr : MixedValue::New(make(components));
}

Engine::Vector3 ToVector3(const Floats& c) {
    return {c[0], c[1], c[2]};
}

Engine::Color ToColor(const Floats& c) {
    return {c[0], c[1], c[2], c[3]};
}

} // namespace

// The name must match exactly, including case. An absent text is handed on, so the chosen parser
// decides whether it throws.
Cell MixedValueParser::FromString(Text value, std::string_view ctype) {
    for (const auto& [name, parse] : StringParserMap) {
        if (name == ctype) {
            return parse(value);
        }
    }
    D::Error("[MixedValue] Act property type '{0}' not supported.", ctype);
    return nullptr;
}

std::vector<std::string> MixedValueParser::GetRegisteredTypes() {
    std::vector<std::string> names;
    for (const auto& [name, parse] : StringParserMap) {
        names.emplace_back(name);
    }
    return names;
}

std::string MixedValueParser::ToString(const Engine::Vector3& value) {
    return Base::Format("{0},{1},{2}", value.x, value.y, value.z);
}

// Reverses the division by ByteScale in MVParser_color_rgba255, without rounding: a channel of 1
// is written from 255.
std::string MixedValueParser::ToString(const Engine::Color& color) {
    return Base::Format("{0},{1},{2},{3}", color.R * ByteScale, color.G * ByteScale, color.B * ByteScale,
                        color.A * ByteScale);
}

Cell MixedValueParser::MVParser_bool(Text value) {
    return MixedValue::New(ParseOrDefault<bool>(value));
}

Cell MixedValueParser::MVParser_int(Text value) {
    return MixedValue::New(ParseOrDefault<int32_t>(value));
}

Cell MixedValueParser::MVParser_float(Text value) {
    return MixedValue::New(ParseOrDefault<float>(value));
}

// Empty text gives a cell with an empty string, absent text a cell without a value; neither gives
// null. The characters are copied because the view does not own them.
Cell MixedValueParser::MVParser_string(Text value) {
    return value ? MixedValue::New(std::string(*value)) : std::make_shared<MixedValue>();
}

Cell MixedValueParser::MVParser_vector2(Text value) {
    return FromComponents(value, 2, [](const Floats& c) { return Engine::Vector2(c[0], c[1]); });
}

Cell MixedValueParser::MVParser_vector3(Text value) {
    return FromComponents(value, 3, ToVector3);
}

// The fourth number of the text is the first constructor argument: "1,2,3,4" calls Quaternion(4,
// 1, 2, 3).
Cell MixedValueParser::MVParser_quaternion(Text value) {
    return FromComponents(value, 4, [](const Floats& c) { return Engine::Quaternion(c[3], c[0], c[1], c[2]); });
}

Cell MixedValueParser::MVParser_color_rgba(Text value) {
    return FromComponents(value, 4, ToColor);
}

Cell MixedValueParser::MVParser_color_rgba255(Text value) {
    return FromComponents(value, 4, ToColor, ByteScale);
}

// Alpha is set after the division, so it stays 1: "255,0,51" gives 1, 0, 0.2, 1.
Cell MixedValueParser::MVParser_color_rgb255(Text value) {
    return FromComponents(value, 3, [](const Floats& c) { return Engine::Color{c[0], c[1], c[2], 1}; }, ByteScale);
}

Cell MixedValueParser::MVParser_int_array(Text value) {
    return MixedValue::New(ParseList<int32_t>(value, ';'));
}

Cell MixedValueParser::MVParser_string_array(Text value) {
    return MixedValue::New(Base::Split(Required(value), ';'));
}

Cell MixedValueParser::MVParser_float_array(Text value) {
    return MixedValue::New(ParseList<float>(value, ';'));
}

Cell MixedValueParser::MVParser_vector3_array(Text value) {
    std::vector<Engine::Vector3> vectors;
    for (const std::string& element : Base::Split(Required(value), ';')) {
        const Floats components = ParseList<float>(element, ',');
        // One short element fails the whole array, whereas MVParser_vector3 answers null for the
        // same text.
        if (components.size() < 3) {
            throw Base::FormatException("The vector '" + element + "' has fewer than three components.");
        }
        vectors.push_back(ToVector3(components));
    }
    return MixedValue::New(std::move(vectors));
}

// Case does not matter, and a name other than "tangent" or "target" falls back to Fixed without an
// error.
Cell MixedValueParser::MVParser_track_direction_type(Text value) {
    const std::string name = Base::ToLower(Required(value));
    if (name == "tangent") {
        return MixedValue::New(TrackDirectionType::Tangent);
    }
    return MixedValue::New(name == "target" ? TrackDirectionType::Target : TrackDirectionType::Fixed);
}

} // namespace KVN
