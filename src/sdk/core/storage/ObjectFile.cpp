/*
 * Writes a tree of values, or a reflected record turned into one, to a binary file and reads it
 * back. WriteValue and ReadValue mirror each other and recurse through lists and maps, so a change
 * to the layout of a kind has to be made in both. SerializeObject encodes the tree in memory
 * before it touches the file; ReadGraph checks the mark and the class name before it fills the
 * caller's object.
 */
#include "sdk/core/storage/ObjectFile.h"

#include "base/Exception.h"
#include "base/io/BinaryReader.h"
#include "base/io/BinaryWriter.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/reflect/Type.h"
#include "base/text/Strings.h"
#include "sdk/core/log/LogUtil.h"

namespace NYX::CommonUtil {
namespace {

using Base::Value;
using Kind = Value::Kind;

// A file holds this mark, the record's class name (empty for plain values) and a tree in which each value starts with
// its Kind.
constexpr std::string_view FileMark = "NYX1";
// The root is at depth 0 and each list or map puts its members one deeper, so a value at depth 256
// still passes and one at 257 throws. Without the limit, a graph that refers to itself would
// recurse until the stack ran out.
constexpr int MaxDepth = 256;

void CheckDepth(int depth) {
    if (depth > MaxDepth) {
        throw Base::InvalidDataException("The graph is too deep, or refers to itself.");
    }
}

// An empty record becomes a null value, which is stored as its kind alone.
Value FieldsOf(const Base::AnyObject& record) {
    return record ? Reflect::Get(record.Type()).Save(record.Address()) : Value();
}

void WriteValue(Base::BinaryWriter& out, const Value& value, int depth) {
    CheckDepth(depth);
    if (value.IsObject()) {
        // A nested record is stored as its fields, with no class name, so ReadValue has no case
        // for objects. The depth stays the same because the record itself adds no level to the
        // file.
        return WriteValue(out, FieldsOf(value.AsObject()), depth);
    }
    // The number of the Kind goes into the file, so renumbering the enum would make existing files
    // read wrongly.
    out.Write<uint8_t>(static_cast<uint8_t>(value.GetKind()));
    switch (value.GetKind()) {
    case Kind::Bool:
        return out.Write<bool>(value.AsBool());
    case Kind::Int:
        return out.Write<int64_t>(value.AsInt());
    case Kind::Double:
        return out.Write<double>(value.AsDouble());
    case Kind::Text:
        return out.WriteString(value.AsText());
    case Kind::Bytes:
        // Laid out as text is; only the kind in front tells the two apart on reading.
        return out.WriteString(Base::AsText(value.AsBytes()));
    case Kind::List:
        // A list of true and false is its kind, the count 2, then kind and value for each; an
        // empty list ends after the count 0.
        out.Write<int32_t>(static_cast<int32_t>(value.AsList().size()));
        for (const Value& element : value.AsList()) {
            WriteValue(out, element, depth + 1);
        }
        return;
    case Kind::Map:
        out.Write<int32_t>(static_cast<int32_t>(value.AsMap().size()));
        for (const auto& [key, member] : value.AsMap()) {
            out.WriteString(key);
            WriteValue(out, member, depth + 1);
        }
        return;
    default:
        return;
    }
}

Value ReadValue(Base::BinaryReader& in, int depth) {
    CheckDepth(depth);
    switch (static_cast<Kind>(in.Read<uint8_t>())) {
    case Kind::Null:
        return {};
    case Kind::Bool:
        return in.Read<bool>();
    case Kind::Int:
        return in.Read<int64_t>();
    case Kind::Double:
        return in.Read<double>();
    case Kind::Text:
        return in.ReadString();
    case Kind::Bytes:
        return Base::ToBytes(in.ReadString());
    case Kind::List: {
        Base::ValueList list;
        for (size_t left = in.ReadCount(); left > 0; --left) {
            list.push_back(ReadValue(in, depth + 1));
        }
        return list;
    }
    case Kind::Map: {
        Base::ValueMap map;
        for (size_t left = in.ReadCount(); left > 0; --left) {
            // Read in a statement of its own: as arguments of one call, key and value could be
            // read in either order, and the key comes first in the file.
            std::string key = in.ReadString();
            map.Set(std::move(key), ReadValue(in, depth + 1));
        }
        return map;
    }
    default:
        throw Base::InvalidDataException("A value is of no known kind.");
    }
}

} // namespace

bool SerializeObject(const Value& graph, const std::string& filePath) {
    if (graph.IsNull() || Base::IsBlank(filePath)) {
        NYX_LOG("Fail serialize object into path while data or file path invalid.filePath=" + filePath);
        return false;
    }
    Base::BinaryWriter out;
    try {
        out.WriteBytes(Base::AsBytes(FileMark));
        out.WriteString(graph.IsObject() ? Reflect::Get(graph.AsObject().Type()).FullName() : "");
        WriteValue(out, graph, 0);
    } catch (const Base::Exception& error) {
        NYX_ERROR("Exception serialize object into path. {0} path={1}", error.Message(), filePath);
        return false;
    }
    // Reached only once the whole graph is encoded, so a graph that fails leaves the file as it
    // was. It stands outside the try: an exception from the write itself goes to the caller.
    Base::KeptFile::Write(filePath, out.Data());
    return true;
}

// `graph` must point to a live object of exactly `type`, as it is cast or loaded through that type
// unchecked.
bool Detail::ReadGraph(const std::string& filePath, const std::type_info& type, void* graph) {
    // A folder in the file's place is set aside, and rights taken from its owner are given back.
    const std::optional<Base::Bytes> bytes = Base::KeptFile::Read(filePath);
    if (!bytes) {
        NYX_LOG("Fail deserialize object from path while path NOT EXIST.filePath=" + filePath);
        return false;
    }
    try {
        Base::BinaryReader in(*bytes);
        if (Base::AsText(in.ReadBytes(FileMark.size())) != FileMark) {
            throw Base::InvalidDataException("The file holds no object graph.");
        }
        const std::string className = in.ReadString();
        if (type == typeid(Value)) {
            *static_cast<Value*>(graph) = ReadValue(in, 0);
            return true;
        }
        const Reflect::Type& reflected = Reflect::Get(type);
        // A file of another class is refused without a log line, and the caller's object stays
        // untouched.
        if (className != reflected.FullName()) {
            return false;
        }
        // The tree is read to its end before loading starts, so a damaged one throws before any
        // field is set.
        reflected.Load(graph, ReadValue(in, 0).AsMap());
        return true;
    } catch (const Base::Exception& error) {
        NYX_ERROR("Exception deserialize object from path. {0}  path={1}", error.Message(), filePath);
        return false;
    }
}

} // namespace NYX::CommonUtil
