#include "core/data/ObjectGraph.h"

#include "base/Exception.h"
#include "base/io/BinaryReader.h"
#include "base/io/BinaryWriter.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

namespace KVN {
namespace {

using Item = ObjectGraph::Item;
using Kind = ObjectGraph::Kind;
using Node = ObjectGraph::Node;

// clang-format off
enum class Record : uint8_t {
    Header, ClassWithId, SystemClass, Class, TypedSystemClass, TypedClass, Text, Array, Primitive, Reference, Null, End,
    Library, ShortNullRun, NullRun, PrimitiveArray, ObjectArray, TextArray
};
enum class Slot : uint8_t { Primitive, Text, Object, SystemClass, Class, ObjectArray, TextArray, PrimitiveArray };
enum class Code : uint8_t {
    None, Bool, UInt8, Char, Decimal = 5, Double, Int16, Int32, Int64, Int8, Float, TimeSpan, DateTime, UInt16, UInt32,
    UInt64
};
/// By the alternatives of Item.
constexpr Code Codes[] = {Code::None, Code::None, Code::Bool, Code::UInt8, Code::Int8, Code::Int16, Code::UInt16,
                          Code::Int32, Code::UInt32, Code::Int64, Code::UInt64, Code::Float, Code::Double};
// clang-format on

constexpr int MaxDepth = 64;
/// Runs of nulls take no room in the file, so their total needs a bound of its own.
constexpr size_t MaxNulls = 1 << 20;

void Require(bool sound) {
    if (!sound) {
        throw Base::InvalidDataException("The data is not a stored object graph.");
    }
}

class Reader {
public:
    explicit Reader(Base::ByteView bytes) : m_In(bytes) {}

    ObjectGraph Read() {
        Require(Next<Record>() == Record::Header);
        IndexOf(Int());
        Int();
        Require(Int() == 1 && Int() == 0);
        for (Record record; (record = NextRecord()) != Record::End;) {
            ReadNode(record, 0);
        }
        Require(std::ranges::find(m_Graph.Nodes, Kind::Undefined, &Node::Is) == m_Graph.Nodes.end());
        return std::move(m_Graph);
    }

private:
    struct Layout {
        std::shared_ptr<const ObjectGraph::Class> Type;
        /// For each member; None for one that is a record of its own.
        std::vector<Code> Primitives;
    };

    template <class E>
    E Next() {
        return static_cast<E>(m_In.Read<uint8_t>());
    }
    int32_t Int() { return m_In.Read<int32_t>(); }

    Record NextRecord() {
        Record record;
        while ((record = Next<Record>()) == Record::Library) {
            Int();
            m_In.ReadString();
        }
        return record;
    }

    size_t IndexOf(int32_t id) {
        const auto [entry, added] = m_Indices.try_emplace(id, m_Graph.Nodes.size());
        if (added) {
            m_Graph.Nodes.emplace_back();
        }
        return entry->second;
    }

    Item ReadPrimitive(Code code) {
        const auto opaque = [code](std::string_view raw) {
            return ObjectGraph::Opaque{static_cast<uint8_t>(code), std::string(raw)};
        };
        // clang-format off
        switch (code) {
        case Code::Bool: return m_In.Read<bool>();
        case Code::UInt8: return m_In.Read<uint8_t>();
        case Code::Int8: return m_In.Read<int8_t>();
        case Code::Int16: return m_In.Read<int16_t>();
        case Code::UInt16: return m_In.Read<uint16_t>();
        case Code::Int32: return m_In.Read<int32_t>();
        case Code::UInt32: return m_In.Read<uint32_t>();
        case Code::Int64: return m_In.Read<int64_t>();
        case Code::UInt64: return m_In.Read<uint64_t>();
        case Code::Float: return m_In.Read<float>();
        case Code::Double: return m_In.Read<double>();
        case Code::Decimal: return opaque(m_In.ReadString());
        case Code::TimeSpan:
        case Code::DateTime: return opaque(Base::AsText(m_In.ReadBytes(sizeof(int64_t))));
        default: break;
        }
        // clang-format on
        Require(code == Code::Char);
        const int length = std::max(1, std::countl_one(Base::BinaryReader(m_In).Read<uint8_t>()));
        return opaque(Base::AsText(m_In.ReadBytes(static_cast<size_t>(length))));
    }

    Code ReadSlotDetail(Slot slot) {
        Require(slot <= Slot::PrimitiveArray);
        if (slot == Slot::SystemClass || slot == Slot::Class) {
            m_In.ReadString();
            m_In.Skip(slot == Slot::Class ? sizeof(int32_t) : 0);
        } else if (slot == Slot::Primitive || slot == Slot::PrimitiveArray) {
            const Code code = Next<Code>();
            Require(code != Code::None);
            return slot == Slot::Primitive ? code : Code::None;
        }
        return Code::None;
    }

    const Layout& ReadLayout(Record record, int32_t id) {
        if (record == Record::ClassWithId) {
            const auto known = m_Layouts.find(Int());
            Require(known != m_Layouts.end());
            return known->second;
        }
        ObjectGraph::Class type{m_In.ReadString()};
        type.Members.resize(m_In.ReadCount());
        std::ranges::generate(type.Members, [this] { return m_In.ReadString(); });
        std::vector<Code> primitives;
        for (const uint8_t slot : m_In.ReadBytes(type.Members.size())) {
            primitives.push_back(ReadSlotDetail(static_cast<Slot>(slot)));
        }
        m_In.Skip(record == Record::TypedClass ? sizeof(int32_t) : 0);
        const auto [entry, added] = m_Layouts.try_emplace(
            id, Layout{std::make_shared<const ObjectGraph::Class>(std::move(type)), std::move(primitives)});
        Require(added);
        return entry->second;
    }

    /// Appends one item, or a run of nulls that leaves at most `total`.
    void ReadItem(std::vector<Item>& items, size_t total, Code primitive, int depth) {
        if (primitive != Code::None) {
            items.push_back(ReadPrimitive(primitive));
            return;
        }
        const Record record = NextRecord();
        if (record == Record::Null) {
            items.emplace_back();
        } else if (record == Record::ShortNullRun || record == Record::NullRun) {
            const size_t run = record == Record::NullRun ? m_In.Read<uint32_t>() : m_In.Read<uint8_t>();
            Require(run <= total - items.size() && run <= MaxNulls - m_Nulls);
            m_Nulls += run;
            items.resize(items.size() + run);
        } else if (record == Record::Primitive) {
            items.push_back(ReadPrimitive(Next<Code>()));
        } else {
            items.emplace_back(
                ObjectGraph::Link{record == Record::Reference ? IndexOf(Int()) : ReadNode(record, depth)});
        }
    }

    Node ReadRecord(const Layout& layout, int depth) {
        Node node{.Is = Kind::Record, .Type = layout.Type};
        while (node.Items.size() < layout.Primitives.size()) {
            ReadItem(node.Items, layout.Primitives.size(), layout.Primitives[node.Items.size()], depth);
        }
        return node;
    }

    Node ReadArray(Record record, int depth) {
        if (record == Record::Array) {
            constexpr uint8_t LastShapeWithoutBounds = 2;
            Require(m_In.Read<uint8_t>() <= LastShapeWithoutBounds && Int() == 1);
        }
        const int32_t length = Int();
        Require(length >= 0);
        const Code primitive = record == Record::Array            ? ReadSlotDetail(Next<Slot>())
                               : record == Record::PrimitiveArray ? ReadSlotDetail(Slot::Primitive)
                                                                  : Code::None;
        Node node{.Is = Kind::Array};
        while (std::ssize(node.Items) < length) {
            ReadItem(node.Items, static_cast<size_t>(length), primitive, depth);
        }
        return node;
    }

    size_t ReadNode(Record record, int depth) {
        Require(depth < MaxDepth);
        const int32_t id = Int();
        const size_t index = IndexOf(id);
        Node node;
        if (record == Record::Text) {
            node = {Kind::Text, m_In.ReadString()};
        } else if (record == Record::ClassWithId || record == Record::TypedClass ||
                   record == Record::TypedSystemClass) {
            node = ReadRecord(ReadLayout(record, id), depth + 1);
        } else {
            Require(record == Record::Array || (record >= Record::PrimitiveArray && record <= Record::TextArray));
            node = ReadArray(record, depth + 1);
        }
        Require(m_Graph.Nodes[index].Is == Kind::Undefined);
        m_Graph.Nodes[index] = std::move(node);
        return index;
    }

    Base::BinaryReader m_In;
    ObjectGraph m_Graph;
    std::unordered_map<int32_t, size_t> m_Indices;
    std::unordered_map<int32_t, Layout> m_Layouts;
    size_t m_Nulls = 0;
};

Code CodeOf(const Item& item) {
    const auto* opaque = std::get_if<ObjectGraph::Opaque>(&item);
    return opaque ? static_cast<Code>(opaque->Type) : Codes[item.index()];
}

/// Writes every node at the top level, so that no depth of graph needs recursion.
class Writer {
public:
    Base::Bytes Write(const std::vector<Node>& nodes) {
        Require(!nodes.empty());
        m_NodeCount = nodes.size();
        Put(Record::Header);
        for (const int32_t field : {IdOf(0), -1, 1, 0}) {
            Put(field);
        }
        Put(Record::Library);
        Put(IdOf(m_NodeCount));
        m_Out.WriteString("KVN");
        for (size_t i = 0; i < nodes.size(); ++i) {
            WriteNode(nodes[i], IdOf(i));
        }
        Put(Record::End);
        return m_Out.Take();
    }

private:
    static int32_t IdOf(size_t index) { return static_cast<int32_t>(index + 1); }

    template <class T>
    void Put(const T& value) {
        if constexpr (std::is_enum_v<T>) {
            m_Out.Write<uint8_t>(static_cast<uint8_t>(value));
        } else if constexpr (std::is_arithmetic_v<T>) {
            m_Out.Write<T>(value);
        } else if constexpr (std::is_same_v<T, ObjectGraph::Link>) {
            Require(value.Index < m_NodeCount);
            Put(Record::Reference);
            Put(IdOf(value.Index));
        } else if constexpr (std::is_same_v<T, std::monostate>) {
            Put(Record::Null);
        } else if (static_cast<Code>(value.Type) == Code::Decimal) {
            m_Out.WriteString(value.Raw);
        } else {
            m_Out.WriteBytes(Base::AsBytes(value.Raw));
        }
    }

    void WriteClass(const Node& node, int32_t id) {
        Require(node.Type && node.Type->Members.size() == node.Items.size());
        Put(Record::TypedClass);
        Put(id);
        m_Out.WriteString(node.Type->Name);
        Put(static_cast<int32_t>(node.Items.size()));
        for (const std::string& member : node.Type->Members) {
            m_Out.WriteString(member);
        }
        for (const Item& item : node.Items) {
            Put(CodeOf(item) == Code::None ? Slot::Object : Slot::Primitive);
        }
        for (const Item& item : node.Items) {
            if (CodeOf(item) != Code::None) {
                Put(CodeOf(item));
            }
        }
        Put(IdOf(m_NodeCount));
    }

    void WriteNode(const Node& node, int32_t id) {
        if (node.Is == Kind::Text) {
            Put(Record::Text);
            Put(id);
            m_Out.WriteString(node.Text);
            return;
        }
        if (node.Is == Kind::Array) {
            Put(Record::ObjectArray);
            Put(id);
            Put(static_cast<int32_t>(node.Items.size()));
        } else {
            WriteClass(node, id);
        }
        for (const Item& item : node.Items) {
            if (node.Is == Kind::Array && CodeOf(item) != Code::None) {
                Put(Record::Primitive);
                Put(CodeOf(item));
            }
            std::visit([this](const auto& value) { Put(value); }, item);
        }
    }

    Base::BinaryWriter m_Out;
    size_t m_NodeCount = 0;
};

} // namespace

ObjectGraph ObjectGraph::Read(Base::ByteView bytes) {
    return Reader(bytes).Read();
}

Base::Bytes ObjectGraph::Write() const {
    return Writer().Write(Nodes);
}

} // namespace KVN
