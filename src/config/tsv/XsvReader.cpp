/*
 * Turns a tab-separated file into a map from the first column's value to the other columns. Parse
 * makes a list of titles and parser functions from the header, and ParseLine applies them cell by
 * cell. An error in a cell is logged where it arises and thrown on with the path, title and cell,
 * until LogExceptions in Parse catches it and the loop ends. The rows are declared outside that
 * guarded step, so the finished ones survive.
 */
#include "config/tsv/XsvReader.h"

#include "base/io/File.h"
#include "base/io/Path.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "core/json/PlainJSON.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"

namespace {

using Base::Value;
using FieldParser = Value (*)(std::string_view cell);

constexpr char ColumnSeparator = '\t';

struct Header {
    std::string Title;
    FieldParser Parser;
};

// The lambdas capture nothing and so convert to plain function pointers. The type is thus compared
// once for a column and not again for its cells.
FieldParser GetFieldParser(std::string_view type) {
    if (type == "INT") {
        return [](std::string_view cell) { return Value(Base::Parse<int64_t>(cell)); };
    }
    if (type == "FLT") {
        return [](std::string_view cell) { return Base::LenientJson::FromFloat(Base::Parse<float>(cell)); };
    }
    if (type == "ARR" || type == "MAP") {
        return [](std::string_view cell) { return KVN::PlainJSON::Deserialize(cell); };
    }
    return [](std::string_view cell) { return Value(cell); };
}

std::vector<Header> ParseTitles(std::string_view line) {
    std::vector<Header> titles;
    for (const std::string& cell : Base::Split(line, ColumnSeparator)) {
        const std::vector<std::string> parts = Base::Split(cell, '_');
        // The pieces are a scope, a type and the words of the title: "A_INT_max_level" gives the
        // type INT and the title "max_level", while "A_INT" throws. The scope is not looked at.
        if (parts.size() < 3) {
            throw Base::IndexOutOfRangeException(Base::Format("The header cell '{0}' lacks a type or a title.", cell));
        }
        titles.push_back({Base::Join("_", std::span(parts).subspan(2)), GetFieldParser(parts[1])});
    }
    return titles;
}

/// Runs `step`. Its error is logged, and replaced by one that says where it happened.
template <class Step, class... Args>
auto Explaining(Step step, std::string_view format, const Args&... args) {
    try {
        // The return type is deduced, so the same helper serves steps that give a value and steps
        // that give nothing.
        return step();
    } catch (const Base::Exception& cause) {
        Engine::Log::Exception(cause);
        throw Base::FormatException(Base::Format(format, args...));
    }
}

void ParseLine(XsvReader::Rows& rows, std::string_view line, const std::vector<Header>& titles,
               const std::string& path) {
    const std::vector<std::string> cells = Base::Split(line, ColumnSeparator);
    Base::ValueMap row;
    // Column 0 is the key and is handled after the loop, so it is not part of the row. A line may
    // have fewer cells than there are titles; the row then simply lacks the remaining ones.
    for (size_t column = 1; column < cells.size(); ++column) {
        if (column >= titles.size()) {
            throw Base::ArgumentOutOfRangeException("A line has more cells than there are titles.");
        }
        const Header& header = titles[column];
        const std::string& cell = cells[column];
        Value value =
            Explaining([&] { return header.Parser(cell); }, "[{0}] {1}: \"{2}\" parse error", path, header.Title, cell);
        Explaining([&] { row.Add(header.Title, std::move(value)); }, "[{0}] {1}: \"{2}\" add error", path, header.Title,
                   cell);
    }
    const Value key = titles[0].Parser(cells[0]);
    // Add throws for a key that an earlier line has used, so a repeated key ends the reading and
    // the first row stays.
    Explaining([&] { rows.Add(key, std::move(row)); }, "[{0}] [{1}]: add error", path, key);
}

} // namespace

size_t XsvReader::KeyHash::operator()(const Value& key) const {
    // Hashing the text form serves keys of different kinds alike. Keys that compare equal must
    // have the same text, or a lookup could miss them.
    return std::hash<std::string>()(Base::ToText(key));
}

XsvReader::Rows XsvReader::Parse(const std::string& path) {
    const std::vector<std::string> lines =
        Base::SplitLines(Base::File::ReadText(Base::Path::Combine(Engine::Application::DataPath(), path)));
    Rows rows;
    Engine::LogExceptions([&] {
        // An empty file gives no titles, and the loop below does not run, so the result is empty.
        const std::vector<Header> titles = lines.empty() ? std::vector<Header>() : ParseTitles(lines[0]);
        for (size_t line = 1; line < lines.size(); ++line) {
            ParseLine(rows, lines[line], titles, path);
        }
    });
    return rows;
}
