#pragma once

#include "base/Exception.h"
#include "base/ScopeExit.h"
#include "base/io/BinaryReader.h"
#include "base/io/Stream.h"
#include "config/tables/BlockPool.h"
#include "config/tables/CfgTable.h"
#include "config/text/SharedString.h"

#include <concepts>
#include <optional>
#include <string>
#include <vector>

namespace KVN::Cfg {

class CfgReader;

namespace CfgDef {
/// The kinds of field as the game's table schemas number them.
enum class ECfgType {
    Unknown,
    Int,
    Long,
    Float,
    String,
    Bool,
    Class,
    ArrayUnknown,
    ArrayI,
    ArrayL,
    ArrayF,
    ArrayS,
    ArrayB,
    ArrayA,
    ArrayC,
    DictS2S
};
} // namespace CfgDef

/// The base of a record that is nested in a row.
class CfgCmBase {
public:
    virtual ~CfgCmBase() = default;
    virtual void DoRead(CfgReader& /*reader*/) {}
};

/// Reads one binary table, as docs/config.md describes it: the index on opening, and a row when it is asked for.
/// Opening refuses an index that cannot describe the rows that follow it; a row whose offset lies outside the file or
/// past 32 bits or is another key's too, that reads past its own bytes, or whose DoRead answers another key than the
/// index gives it, is an InvalidDataException naming the table and the row when it is read, never another row's values.
/// Bytes that no row reads, and a key listed more than once (its first row is read), are logged, once each time the
/// table is opened. One thread at a time.
class CfgReader {
public:
    static constexpr int32_t VersionCode = 3;

    CfgReader() = default;
    CfgReader(const CfgReader&) = delete;
    CfgReader& operator=(const CfgReader&) = delete;

    /// Answers an empty table; null, with an error logged, for no stream or another version. An index that lies
    /// throws InvalidDataException. Never closes the stream.
    template <class CfgType, class KeyType = int32_t>
    std::shared_ptr<CfgTable<KeyType, CfgType>> DoStartRead(std::shared_ptr<Base::Stream> stream) {
        return Open(std::move(stream), typeid(CfgType)) ? std::make_shared<CfgTable<KeyType, CfgType>>() : nullptr;
    }

    [[nodiscard]] int64_t Count() const noexcept { return std::ssize(m_Rows); }
    [[nodiscard]] int32_t GetIdAtRowIndex(int position) const;

    /// A newly decoded row; null for an unknown id, and after DoReadAll.
    template <class CfgType>
    std::shared_ptr<CfgType> DoRead(int32_t id) {
        const std::optional<size_t> position = FindPosition(id);
        return position ? DoReadAtOffset<CfgType>(*position) : nullptr;
    }

    /// Starts loading the bytes of the row of that id, if there is one, for a DoRead soon after.
    void PrefetchRow(int32_t id) const noexcept;

    /// Adds the rows that the table lacks, then lets the stream go.
    template <class CfgType>
    void DoReadAll(CfgTable<int32_t, CfgType>& table) {
        table.Reserve(m_Rows.size());
        for (size_t index = 0; m_Stream && index < m_Rows.size(); ++index) {
            if (!table.Contains(m_Rows[index].Id)) {
                table.TryAdd(m_Rows[index].Id, DoReadAtOffset<CfgType>(index));
            }
        }
        ForgetStream();
    }

    // For the DoRead of rows and records.

    /// Reads the fields in this order, each as its type says: int32_t, int64_t, bool, float, double, SharedString,
    /// std::string, a CfgCmBase, or a std::vector or Base::OrderedMap of these.
    template <class... Fields>
    void Read(Fields&... fields) {
        (ReadMember(fields), ...);
    }

    int32_t DoReadInt() { return ReadValue<int32_t>(); }
    int64_t DoReadLong() { return ReadValue<int64_t>(); }
    bool DoReadBool() { return ReadValue<bool>(); }
    float DoReadFloat() { return ReadValue<float>(); }
    double DoReadDouble() { return ReadValue<double>(); }
    /// An index beyond the string table gives the empty string here, but an error in a list.
    SharedString DoReadString() { return ReadValue<SharedString>(); }

    std::vector<int32_t> DoReadListInt() { return ReadValue<std::vector<int32_t>>(); }
    std::vector<int64_t> DoReadListLong() { return ReadValue<std::vector<int64_t>>(); }
    std::vector<float> DoReadListFloat() { return ReadValue<std::vector<float>>(); }
    std::vector<SharedString> DoReadListString() { return ReadValue<std::vector<SharedString>>(); }
    std::vector<std::vector<int32_t>> DoReadListInt2() { return ReadValue<std::vector<std::vector<int32_t>>>(); }
    std::vector<int32_t> DoReadArrayInt() { return DoReadListInt(); }
    std::vector<int64_t> DoReadArrayLong() { return DoReadListLong(); }
    std::vector<float> DoReadArrayFloat() { return DoReadListFloat(); }
    std::vector<std::vector<int32_t>> DoReadArrayInt2() { return DoReadListInt2(); }

    template <std::derived_from<CfgCmBase> ClsType>
    ClsType DoReadClass() {
        return ReadValue<ClsType>();
    }
    template <std::derived_from<CfgCmBase> ClsType>
    std::vector<ClsType> DoReadListClass() {
        return ReadValue<std::vector<ClsType>>();
    }

    /// A repeated key throws.
    template <class TKey, class TValue, class KeyReader, class ValReader>
    Base::OrderedMap<TKey, TValue> DoReadDictionary(KeyReader readKey, ValReader readValue) {
        const Member member(*this, "a map");
        Base::OrderedMap<TKey, TValue> map;
        const size_t count = ReadCount();
        map.Reserve(count);
        for (size_t index = 0; index < count; ++index) {
            TKey key(readKey());
            try {
                map.Add(std::move(key), TValue(readValue()));
            } catch (const Base::ArgumentException&) {
                throw Base::ArgumentException(InRow("holds one key twice."));
            }
        }
        return map;
    }

private:
    /// Which of its values a row is reading: the members of the row class, counted from 1 in the order that its DoRead
    /// reads them. The values inside a list, a map or a record belong to the member that holds them.
    struct RowPlace {
        uint32_t Depth = 0;
        uint32_t Member = 0;
        const char* Kind = "";
        /// Where the member's bytes begin.
        size_t Start = 0;
    };
    /// Counts a value read while it lasts, as a member of the row when it is read at the row's own level.
    class Member {
    public:
        Member(CfgReader& reader, const char* kind) noexcept : m_Place(reader.m_Place) {
            if (m_Place.Depth++ == 0) {
                ++m_Place.Member;
                m_Place.Kind = kind;
                m_Place.Start = reader.m_Data.Position();
            }
        }
        ~Member() { --m_Place.Depth; }
        Member(const Member&) = delete;
        Member& operator=(const Member&) = delete;

    private:
        RowPlace& m_Place;
    };

    bool Open(std::shared_ptr<Base::Stream> stream, const std::type_info& rowType);
    void ReadStringTable();
    void ReadIndex();
    /// Orders the offsets within the file, so that each row ends where the next begins. A row whose offset lies
    /// outside the file, or is another key's too, is refused when it is read.
    void CheckOffsets();
    [[nodiscard]] bool OffsetInFile(size_t position) const noexcept;
    void ForgetStream() noexcept;
    [[nodiscard]] std::optional<size_t> FindPosition(int32_t id) const noexcept;
    /// Limits the reads to the bytes of the row at that index position, and goes to its first.
    void SeekRow(size_t position);
    /// Where the bytes of the row at that offset end: where those of the row that follows it in the file begin.
    [[nodiscard]] uint64_t RowEnd(size_t position) const noexcept;
    [[noreturn]] void ThrowPastRow(const std::type_info& rowType, size_t position) const;
    [[noreturn]] void ThrowWrongKey(const std::type_info& rowType, size_t position, int64_t key) const;
    [[noreturn]] void ThrowFromIndex(const std::string& problem) const;
    /// Refuses the row at that position: its offset lies outside the file or past 32 bits, or is another key's too.
    [[noreturn]] void ThrowUnreadableRow(const std::type_info& rowType, size_t position) const;
    /// Logs, the first time in this opening of the table, that a row's DoRead left bytes of the row unread.
    void TellBytesLeft(const std::type_info& rowType, size_t position);
    /// Marks the row at that position as being read, and refuses it if it already is: a row that asks for itself while
    /// it reads, through rows that take each other as templates, would never end.
    void EnterRow(const std::type_info& rowType, size_t position);
    const SharedString& StringAt(int32_t index);
    /// A string index, refused when it does not fit in 32 bits: 2^32 + 3 would name the string 3.
    int32_t ReadStringIndex() { return ReadSize("a string index"); }
    size_t ReadCount(size_t itemSize = 1);
    /// A count or length, which must fit in 32 bits: one that does not is refused, naming `what` (and its index, when
    /// one is given), rather than wrapped to a small one.
    int32_t ReadSize(const char* what, int64_t index = -1);
    /// The problem, prefixed with the table, the key and the member when a row is being read.
    [[nodiscard]] std::string InRow(std::string_view problem) const;

    template <class CfgType>
    std::shared_ptr<CfgType> DoReadAtOffset(size_t position) {
        EnterRow(typeid(CfgType), position);
        // A row may look up another of its table while it reads itself, as one that takes another as its template.
        const Base::ScopeExit resume([this, outer = m_Data, place = m_Place] {
            m_Data = outer;
            m_Place = place;
            m_Reading.pop_back();
        });
        SeekRow(position);
        m_Place = {};
        auto row = std::allocate_shared<CfgType>(Detail::BlockAllocator<CfgType>(m_Blocks));
        try {
            using Key = decltype(row->DoRead(*this));
            if constexpr (std::integral<Key>) {
                if (const auto key = static_cast<int64_t>(row->DoRead(*this)); key != m_Rows[position].Id) {
                    ThrowWrongKey(typeid(CfgType), position, key);
                }
            } else {
                row->DoRead(*this);
            }
        } catch (const Base::EndOfStreamException&) {
            ThrowPastRow(typeid(CfgType), position);
        }
        if (!m_Data.AtEnd()) {
            TellBytesLeft(typeid(CfgType), position);
        }
        return row;
    }

    // The last byte of a number has bit 7 set, the reverse of the usual varint; shipped tables depend on it. Bits
    // beyond the type's width are dropped, as the format's values have always been read; `fits`, when given, tells
    // whether there were none.
    template <class T>
    T ReadVarInt(bool* fits = nullptr) {
        using Bits = std::make_unsigned_t<T>;
        constexpr unsigned Width = 8 * sizeof(T);
        Bits bits = 0;
        bool whole = true;
        for (unsigned shift = 0;; shift += 7) {
            const auto byte = m_Data.Read<uint8_t>();
            const auto payload = static_cast<Bits>(byte & 0x7F);
            if (shift >= Width ? payload != 0 : (payload >> (Width - shift < 7 ? Width - shift : 7)) != 0) {
                whole = false;
            }
            bits |= payload << (shift % Width);
            if ((byte & 0x80) != 0) {
                if (fits) {
                    *fits = whole;
                }
                return static_cast<T>((bits >> 1) ^ (0 - (bits & 1)));
            }
        }
    }

    template <class T>
    T ReadValue() {
        T value{};
        ReadMember(value);
        return value;
    }

    template <class T>
    static constexpr const char* KindOf() noexcept {
        if constexpr (std::same_as<T, int32_t>) {
            return "an int";
        } else if constexpr (std::same_as<T, int64_t>) {
            return "a long";
        } else if constexpr (std::same_as<T, bool>) {
            return "a bool";
        } else if constexpr (std::same_as<T, float>) {
            return "a float";
        } else if constexpr (std::same_as<T, double>) {
            return "a double";
        } else if constexpr (std::convertible_to<T, std::string_view>) {
            return "a string";
        } else if constexpr (std::derived_from<T, CfgCmBase>) {
            return "a record";
        } else if constexpr (requires { typename T::key_type; }) {
            return "a map";
        } else {
            return "a list";
        }
    }

    template <class T>
    void ReadMember(T& field) {
        const Member member(*this, KindOf<T>());
        ReadField(field);
    }

    SharedString ReadString();

    void ReadField(int32_t& field) { field = ReadVarInt<int32_t>(); }
    void ReadField(int64_t& field) { field = ReadVarInt<int64_t>(); }
    void ReadField(bool& field) { field = ReadVarInt<int32_t>() != 0; }
    void ReadField(float& field) { field = m_Data.Read<float>(); }
    void ReadField(double& field) { field = m_Data.Read<double>(); }
    void ReadField(SharedString& field) { field = ReadString(); }
    void ReadField(std::string& field) { field = ReadString().ToString(); }
    void ReadField(CfgCmBase& field) { field.DoRead(*this); }

    template <class T>
    void ReadField(std::vector<T>& field) {
        field.resize(ReadCount());
        for (T& item : field) {
            if constexpr (std::convertible_to<T, std::string_view>) {
                item = T(StringAt(ReadStringIndex()));
            } else {
                ReadField(item);
            }
        }
    }

    template <class K, class V>
    void ReadField(Base::OrderedMap<K, V>& field) {
        field = DoReadDictionary<K, V>([this] { return ReadValue<K>(); }, [this] { return ReadValue<V>(); });
    }

    /// Where rows and their texts are made, many to an allocation, so that a first lookup does not call the heap for
    /// each.
    Detail::BlockPool m_Blocks;
    std::shared_ptr<Base::Stream> m_Stream;
    /// The table's bytes, when they cannot be read where the stream has them.
    Base::Bytes m_Copy;
    /// The whole file, and a reader over it or, while a row is read, over it up to the row's end.
    Base::ByteView m_File;
    Base::BinaryReader m_Data{Base::ByteView()};
    RowPlace m_Place;
    /// The index positions of the rows being read, the outermost first.
    std::vector<size_t> m_Reading;
    /// The row class that opened the table.
    const std::type_info* m_RowType = nullptr;
    /// Whether a row's unread bytes have been logged since the table was opened.
    bool m_ToldBytesLeft = false;
    /// Whether the rows' ends are looked up in m_SortedOffsets: the index does not list the rows in the order of their
    /// bytes, or lists one outside the file.
    bool m_ByOffset = false;
    size_t m_RowStartPos = 0;
    /// The index, side by side, so that finding a row's id finds its offset in the same line of memory.
    struct IndexEntry {
        int32_t Id = 0;
        int32_t Offset = 0;
    };
    std::vector<IndexEntry> m_Rows;
    /// Every offset within the file in ascending order, kept only with m_ByOffset (the packer's tables list the rows
    /// in the order of their bytes): where a row ends is then looked up here.
    std::vector<int32_t> m_SortedOffsets;
    /// The index positions whose offset does not fit in 32 bits: each row is refused when it is read.
    std::vector<size_t> m_WideOffsets;
    /// The index positions, ascending, whose offset is also that of a row of another key: each is refused when read.
    std::vector<size_t> m_SharedOffsets;
    /// Whether the index lists a key more than once.
    bool m_RepeatsKeys = false;
    /// Where each string is stored, and apart from that the string once it has been asked for. A row's first lookup
    /// finds its string's position while it looks whether the string was made, and the positions are a sixth of the
    /// size of both together, so they are more often in the processor's cache.
    std::vector<uint32_t> m_StrPositions;
    std::vector<SharedString> m_StrTexts;
};

} // namespace KVN::Cfg
