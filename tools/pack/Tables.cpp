/*
 * Encodes JSON sources as binary tables and language files. For a table, BuildTable sorts the rows
 * by key and hands them to TableWriter, which encodes each row by recursion over the kinds named
 * in "fields" and gathers the strings on the way; Finish then puts strings and index in front of
 * the rows, so it must come last. BuildLanguage writes an index of hashes followed by its texts.
 * CompileFile picks the builder by extension, and Within adds the place to errors as they pass
 * outward.
 */
#include "pack/Tables.h"

#include "base/Numeric.h"
#include "base/codec/Json.h"
#include "base/io/BinaryWriter.h"
#include "base/io/File.h"
#include "config/localization/BinaryLocalizationTable.h"
#include "config/tables/CfgReader.h"

#include <fmt/format.h>

#include <map>

namespace KVN::Pack {
namespace {

using Base::BinaryWriter;
using Base::Value;

constexpr std::string_view MapMember = "$map";

/// Runs `work`, and puts the place in front of the message of its error.
template <class Place, class Work>
auto Within(const Place& place, Work work) {
    try {
        return work();
    } catch (const Base::Exception& error) {
        throw Base::InvalidDataException(fmt::format("{}: {}", place, error.Message()));
    }
}

// Zigzag moves the sign to the lowest bit, so small negative numbers stay short, and groups of 7
// bits go out lowest first. The high bit marks the last byte, not the ones before it. In
// hexadecimal bytes, 1 becomes 2 and is written as 82, -1 becomes 1 and is written as 81, and 300
// becomes 600 and is written as 58 84.
void WriteNumber(BinaryWriter& output, int64_t number) {
    uint64_t bits = (static_cast<uint64_t>(number) << 1) ^ static_cast<uint64_t>(number >> 63);
    for (; bits >= 0x80; bits >>= 7) {
        output.Write<uint8_t>(bits & 0x7F);
    }
    output.Write<uint8_t>(static_cast<uint8_t>(bits | 0x80));
}

void WriteCount(BinaryWriter& output, size_t count) {
    WriteNumber(output, Base::CheckedCast<int32_t>(count));
}

/// Collects rows, which must come in the order of their keys, and the strings that they use.
class TableWriter {
public:
    void AddRow(int32_t id, const Value& fields, const Value& row) {
        // The offset is taken before the row is written, and counts from the first row, not from
        // the start of the file.
        m_Index.emplace_back(id, m_Rows.Length());
        WriteRecord(fields, row);
    }

    [[nodiscard]] Base::Bytes Finish() const {
        size_t longest = 0;
        for (const auto& [text, index] : m_Strings) {
            longest = std::max(longest, text.size());
        }
        BinaryWriter file;
        WriteNumber(file, Cfg::CfgReader::VersionCode);
        WriteCount(file, m_Strings.size() + ImplicitStrings);
        WriteCount(file, longest);
        for (const auto& [text, index] : m_Strings) {
            WriteCount(file, text.size());
            file.WriteBytes(Base::AsBytes(text));
        }
        WriteCount(file, m_Index.size());
        for (const auto& [id, offset] : m_Index) {
            WriteNumber(file, id);
            WriteCount(file, offset);
        }
        file.WriteBytes(m_Rows.Data());
        return file.Take();
    }

private:
    /// The absent string and the empty one.
    static constexpr size_t ImplicitStrings = 2;

    // Throughout, a value that was left out is null, and is written as its kind's zero.
    void WriteField(const Value& kind, const Value& value) {
        // A kind is a name such as "int", a list of one kind, an object whose "$map" lists the
        // kinds of key and value, or an object of named fields, which is a nested record.
        if (kind.IsText()) {
            WriteScalar(kind.AsText(), value);
        } else if (kind.IsList()) {
            WriteList(KindsIn(kind, 1)[0], value);
        } else if (const Value* pair = kind.Find(MapMember)) {
            WriteMap(KindsIn(*pair, 2), value);
        } else {
            WriteRecord(kind, value);
        }
    }

    static const Base::ValueList& KindsIn(const Value& list, size_t count) {
        if (list.AsList().size() != count) {
            throw Base::InvalidDataException("A list names one kind, and a map two.");
        }
        return list.AsList();
    }

    void WriteScalar(const std::string& kind, const Value& value) {
        static const Value s_Zero(0);
        const Value& number = value.IsNull() ? s_Zero : value;
        if (kind == "int") {
            WriteNumber(m_Rows, Base::CheckedCast<int32_t>(number.AsInt()));
        } else if (kind == "long") {
            WriteNumber(m_Rows, number.AsInt());
        } else if (kind == "bool") {
            WriteNumber(m_Rows, !value.IsNull() && value.AsBool() ? 1 : 0);
        } else if (kind == "float") {
            m_Rows.Write<float>(static_cast<float>(number.AsDouble()));
        } else if (kind == "double") {
            m_Rows.Write<double>(number.AsDouble());
        } else if (kind == "string") {
            WriteCount(m_Rows, value.IsNull() ? 0 : IndexOf(value.AsText()));
        } else {
            throw Base::InvalidDataException(fmt::format("'{}' is no kind of field.", kind));
        }
    }

    // Texts are numbered from 2 in order of first use: the first two distinct ones get 2 and 3,
    // and a repeat gets its earlier number. Finish writes them in the map's order, which must
    // therefore stay the order of insertion.
    size_t IndexOf(const std::string& text) {
        if (text.empty()) {
            return 1;
        }
        m_Strings.TryAdd(text, m_Strings.size() + ImplicitStrings);
        return m_Strings.At(text);
    }

    void WriteList(const Value& kind, const Value& list) {
        const auto items = list.IsNull() ? std::span<const Value>() : std::span(list.AsList());
        WriteCount(m_Rows, items.size());
        for (const Value& item : items) {
            WriteField(kind, item);
        }
    }

    static const Base::ValueMap& MembersOf(const Value& object) {
        static const Base::ValueMap s_None;
        return object.IsNull() ? s_None : object.AsMap();
    }

    void WriteMap(const Base::ValueList& kinds, const Value& map) {
        WriteCount(m_Rows, MembersOf(map).size());
        for (const auto& [key, item] : MembersOf(map)) {
            // JSON member names are text, so a key of another kind is parsed first: "7" becomes
            // the number 7.
            WriteField(kinds[0], kinds[0].AsText() == "string" ? Value(key) : Base::Json::Parse(key));
            WriteField(kinds[1], item);
        }
    }

    // Values are written in the order of the declared fields, whatever their order in the row, and
    // without names, so a reader must know the same fields in the same order. Unknown names are
    // refused first, because the second loop would pass over them.
    void WriteRecord(const Value& fields, const Value& record) {
        for (const auto& [name, value] : MembersOf(record)) {
            if (!fields.Find(name)) {
                throw Base::InvalidDataException(fmt::format("There is no field '{}'.", name));
            }
        }
        for (const auto& field : fields.AsMap()) {
            Within(field.first, [&] { WriteField(field.second, record[field.first]); });
        }
    }

    Base::OrderedMap<std::string, size_t> m_Strings;
    std::vector<std::pair<int32_t, size_t>> m_Index;
    BinaryWriter m_Rows;
};

} // namespace

Base::Bytes BuildTable(const Value& source) {
    const Value& fields = source["fields"];
    if (!fields.IsMap() || !source["rows"].IsList() || fields.AsMap().empty() ||
        fields.AsMap().begin()->second != Value("int")) {
        throw Base::InvalidDataException("A table needs 'rows', and 'fields' of which the first, its key, is an int.");
    }
    const std::string& key = fields.AsMap().begin()->first;
    // Sorts by key, as TableWriter requires: rows 7 and 3 are written as 3 and 7. The pointers
    // refer into the source, which outlives the map.
    std::map<int32_t, const Value*> rows;
    for (const Value& row : source["rows"].AsList()) {
        const int32_t id = Within(key, [&] { return Base::CheckedCast<int32_t>(row[key].AsInt()); });
        if (!rows.emplace(id, &row).second) {
            throw Base::InvalidDataException(fmt::format("Two rows have the key {}.", id));
        }
    }
    TableWriter writer;
    for (const auto& [id, row] : rows) {
        Within(id, [&] { writer.AddRow(id, fields, *row); });
    }
    return writer.Finish();
}

Base::Bytes BuildLanguage(const Value& source) {
    // One count, then a hash and an offset per entry, 4 bytes each. With two entries this is 4 *
    // (1 + 4) = 20, the offset of the first text from the start of the file.
    const size_t headerSize = sizeof(int32_t) * (1 + 2 * source.AsMap().size());
    // Sorted by hash; a multimap, because two keys may share a hash and both entries must stay.
    std::multimap<int32_t, int32_t> offsets;
    BinaryWriter entries;
    for (const auto& [key, text] : source.AsMap()) {
        offsets.emplace(Localization::BinaryLocalizationTable::CalculateHash(key),
                        Base::CheckedCast<int32_t>(headerSize + entries.Length()));
        Within(key, [&] { entries.WriteString(text.AsText()); });
        entries.WriteString(key);
    }
    BinaryWriter file;
    file.Write<int32_t>(static_cast<int32_t>(offsets.size()));
    for (const auto& [hash, offset] : offsets) {
        file.Write<int32_t>(hash);
    }
    // Same order as the hashes, so that the nth offset belongs to the nth hash.
    for (const auto& [hash, offset] : offsets) {
        file.Write<int32_t>(offset);
    }
    file.WriteBytes(entries.Data());
    return file.Take();
}

Base::Bytes CompileFile(const std::string& path) {
    for (const Compiler& compiler : Compilers) {
        if (path.ends_with(compiler.Extension)) {
            return Within(path, [&] { return compiler.Build(Base::Json::Parse(Base::File::ReadText(path))); });
        }
    }
    throw Base::InvalidDataException(
        fmt::format("'{}' is no source of a table, a language or an audio manifest.", path));
}

} // namespace KVN::Pack
