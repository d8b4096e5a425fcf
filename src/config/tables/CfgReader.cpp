#include "config/tables/CfgReader.h"

#include "base/Numeric.h"
#include "base/TypeName.h"
#include "base/text/Utf.h"
#include "core/assets/TextAssetEx.h"
#include "core/log/D.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>

namespace KVN::Cfg {
namespace {

// These two are not stored.
constexpr int32_t AbsentString = 0;
constexpr int32_t EmptyString = 1;
constexpr int32_t FirstStoredString = 2;

// How many rows may be read inside one another, each asked for by the one that takes it as its template: far more
// than a designer chains, and few enough that the reads fit in any thread's stack.
constexpr size_t MaxRowsBeingRead = 128;

} // namespace

bool CfgReader::Open(std::shared_ptr<Base::Stream> stream, const std::type_info& rowType) {
    if (!stream) {
        D::Error("CfgReader start read " + Base::ShortTypeName(rowType) + " on null stream");
        return false;
    }
    ForgetStream();
    m_RowType = &rowType;
    m_ToldBytesLeft = false;
    m_Stream = std::move(stream);
    if (const auto* asset = dynamic_cast<const Misc::TextAssetExStream*>(m_Stream.get())) {
        m_Data = Base::BinaryReader(asset->Remaining());
    } else {
        m_Copy = m_Stream->ReadToEnd();
        m_Data = Base::BinaryReader(m_Copy);
    }
    m_File = m_Data.Source();
    // Read whole, so that a version past 32 bits is not taken for one that wraps to 3.
    if (const int64_t version = ReadVarInt<int64_t>(); version != VersionCode) {
        D::Error("CfgReader Version {0} != {1}", version, VersionCode);
        return false;
    }
    try {
        ReadStringTable();
        ReadIndex();
    } catch (...) {
        // No row is read through an index that was refused.
        ForgetStream();
        m_Rows.clear();
        throw;
    }
    return true;
}

void CfgReader::ReadStringTable() {
    const int32_t count = ReadSize("its count of strings");
    if (count < FirstStoredString) {
        throw Base::IndexOutOfRangeException("The string table lacks its first two entries.");
    }
    // The length of the longest string, which nothing here needs.
    ReadVarInt<int32_t>();
    const size_t size = FirstStoredString + m_Data.CheckCount(count - FirstStoredString);
    m_StrPositions.resize(size);
    m_StrTexts.resize(size);
    for (size_t index = FirstStoredString; index < size; ++index) {
        m_StrPositions[index] = Base::CheckedCast<uint32_t>(m_Data.Position());
        // A negative length stands for an absent string, and no bytes follow it.
        m_Data.Skip(static_cast<uint64_t>(std::max(ReadSize("the length of its string", int64_t(index)), 0)));
    }
    m_StrTexts[EmptyString] = SharedString(std::string());
}

void CfgReader::ReadIndex() {
    const int32_t count = ReadSize("its count of rows");
    if (count < 0) {
        ThrowFromIndex(fmt::format("its index holds a negative count of rows, {}", count));
    }
    std::vector<IndexEntry> rows;
    m_WideOffsets.clear();
    m_SharedOffsets.clear();
    try {
        rows.resize(m_Data.CheckCount(count, 2));
        for (size_t position = 0; position < rows.size(); ++position) {
            IndexEntry& row = rows[position];
            // Wrapped to 32 bits, a key or offset would name another row: 2^32 + 6 would read as 6.
            bool fits = true;
            row.Id = ReadVarInt<int32_t>(&fits);
            if (!fits) {
                ThrowFromIndex(
                    fmt::format("the key of the row at position {} of its index does not fit in 32 bits", position));
            }
            row.Offset = ReadVarInt<int32_t>(&fits);
            if (!fits) {
                // Only that row is refused, as one whose offset lies outside the file is.
                m_WideOffsets.push_back(position);
                row.Offset = -1;
            }
        }
    } catch (const Base::EndOfStreamException&) {
        ThrowFromIndex(fmt::format("the file ends inside its index of {} rows", count));
    }
    // Lookups halve the index, which finds a key only where the keys ascend. A key listed more than once is allowed:
    // its first row is the one read, whichever way it is reached.
    m_RepeatsKeys = false;
    for (size_t position = 1; position < rows.size(); ++position) {
        const int32_t key = rows[position].Id;
        const int32_t before = rows[position - 1].Id;
        if (key < before) {
            ThrowFromIndex(fmt::format("its index lists the key {} at position {}, after the key {}: keys must ascend",
                                       key, position, before));
        }
        if (key == before && !std::exchange(m_RepeatsKeys, true)) {
            D::Warning(fmt::format("Table {}: its index lists the key {} more than once, first at positions {} and "
                                   "{}; the first row of a key is the one read.",
                                   Base::FullTypeName(*m_RowType), key, position - 1, position));
        }
    }
    m_Rows = std::move(rows);
    m_RowStartPos = m_Data.Position();
    CheckOffsets();
}

bool CfgReader::OffsetInFile(size_t position) const noexcept {
    const int32_t offset = m_Rows[position].Offset;
    return offset >= 0 && static_cast<size_t>(offset) < m_File.size() - m_RowStartPos;
}

void CfgReader::CheckOffsets() {
    const size_t size = m_File.size() - m_RowStartPos;
    if (m_Rows.empty()) {
        // The format does not forbid bytes that no row owns, so they are told, not refused.
        if (size != 0) {
            D::Warning(fmt::format("Table {}: its index lists no rows, but {} byte(s) follow it, which no row reads.",
                                   Base::FullTypeName(*m_RowType), size));
        }
        return;
    }
    // The rows within the file in the order of their bytes, which need not be that of their keys: from the start of
    // the rows' bytes, each ends where the next begins. One whose offset lies outside is refused as it is read, so
    // that one damaged row leaves the others of the table readable.
    std::vector<size_t> order;
    for (size_t position = 0; position < m_Rows.size(); ++position) {
        if (OffsetInFile(position)) {
            order.push_back(position);
        }
    }
    m_ByOffset = order.size() != m_Rows.size() || !std::ranges::is_sorted(m_Rows, {}, &IndexEntry::Offset);
    if (order.empty()) {
        return;
    }
    if (m_ByOffset) {
        std::ranges::stable_sort(order, {}, [&](size_t position) { return m_Rows[position].Offset; });
    }
    const auto inOrder = [&](size_t index) -> const IndexEntry& { return m_Rows[order[index]]; };
    if (const IndexEntry& first = inOrder(0); first.Offset != 0) {
        D::Warning(fmt::format("Table {}: its first row, of key {}, begins at offset {}: the {} byte(s) before it "
                               "belong to no row.",
                               Base::FullTypeName(*m_RowType), first.Id, first.Offset, first.Offset));
    }
    // Two rows of other keys at one offset leave one of them no bytes, and which one owns the bytes there is unknown:
    // both are refused as they are read, and the other rows of the table stay readable. The index listing one key
    // twice at one offset names one row.
    for (size_t index = 1; index < order.size(); ++index) {
        const IndexEntry& before = inOrder(index - 1);
        if (const IndexEntry& row = inOrder(index); row.Offset == before.Offset) {
            m_ByOffset = true;
            if (row.Id != before.Id) {
                m_SharedOffsets.insert(m_SharedOffsets.end(), {order[index - 1], order[index]});
            }
        }
    }
    std::ranges::sort(m_SharedOffsets);
    m_SharedOffsets.erase(std::unique(m_SharedOffsets.begin(), m_SharedOffsets.end()), m_SharedOffsets.end());
    if (m_ByOffset) {
        m_SortedOffsets.resize(order.size());
        std::ranges::transform(order, m_SortedOffsets.begin(),
                               [&](size_t position) { return m_Rows[position].Offset; });
    }
}

void CfgReader::ThrowFromIndex(const std::string& problem) const {
    throw Base::InvalidDataException(fmt::format("Table {}: {}.", Base::FullTypeName(*m_RowType), problem));
}

void CfgReader::ForgetStream() noexcept {
    m_Data = Base::BinaryReader(Base::ByteView());
    m_File = Base::ByteView();
    m_SortedOffsets = std::vector<int32_t>();
    m_WideOffsets = std::vector<size_t>();
    m_SharedOffsets = std::vector<size_t>();
    m_ByOffset = false;
    m_Copy = Base::Bytes();
    m_StrPositions = std::vector<uint32_t>();
    m_StrTexts = std::vector<SharedString>();
    m_Stream.reset();
}

int32_t CfgReader::GetIdAtRowIndex(int position) const {
    if (position < 0 || position >= Count()) {
        throw Base::ArgumentOutOfRangeException("The position lies outside the table.");
    }
    return m_Rows[static_cast<size_t>(position)].Id;
}

std::optional<size_t> CfgReader::FindPosition(int32_t id) const noexcept {
    if (!m_Stream || m_Rows.empty()) {
        return std::nullopt;
    }
    if (m_RepeatsKeys) [[unlikely]] {
        // The first position of the key, as a whole read finds it.
        const auto found = std::ranges::lower_bound(m_Rows, id, {}, &IndexEntry::Id);
        return found != m_Rows.end() && found->Id == id ? std::optional(size_t(found - m_Rows.begin())) : std::nullopt;
    }
    // Where the ids are numbered through, there is nothing to search for.
    const size_t guess = static_cast<uint32_t>(id) - static_cast<uint32_t>(m_Rows.front().Id);
    if (guess < m_Rows.size() && m_Rows[guess].Id == id) {
        return guess;
    }
    // Halving without a branch: the processor cannot guess which way a lookup goes.
    size_t first = 0;
    for (size_t count = m_Rows.size(); count > 1; count -= count / 2) {
        __builtin_prefetch(&m_Rows[first + count / 4]);
        __builtin_prefetch(&m_Rows[first + count / 2 + count / 4]);
        first += static_cast<size_t>(m_Rows[first + count / 2].Id <= id) * (count / 2);
    }
    return m_Rows[first].Id == id ? std::optional(first) : std::nullopt;
}

void CfgReader::PrefetchRow(int32_t id) const noexcept {
    if (const std::optional<size_t> row = FindPosition(id); row && m_Rows[*row].Offset >= 0) {
        if (const size_t position = m_RowStartPos + static_cast<size_t>(m_Rows[*row].Offset);
            position < m_File.size()) {
            __builtin_prefetch(m_File.data() + position);
        }
    }
}

uint64_t CfgReader::RowEnd(size_t position) const noexcept {
    if (!m_ByOffset) {
        return position + 1 < m_Rows.size() ? static_cast<uint64_t>(m_Rows[position + 1].Offset)
                                            : m_File.size() - m_RowStartPos;
    }
    const auto next = std::ranges::upper_bound(m_SortedOffsets, m_Rows[position].Offset);
    return next != m_SortedOffsets.end() ? static_cast<uint64_t>(*next) : m_File.size() - m_RowStartPos;
}

void CfgReader::SeekRow(size_t position) {
    if (!m_Stream->CanRead()) {
        throw Base::ObjectDisposedException("The table's stream has been closed.");
    }
    if (!OffsetInFile(position) || std::ranges::binary_search(m_SharedOffsets, position)) [[unlikely]] {
        ThrowUnreadableRow(*m_RowType, position);
    }
    m_Data = Base::BinaryReader(m_File.first(static_cast<size_t>(m_RowStartPos + RowEnd(position))));
    m_Data.SetPosition(m_RowStartPos + static_cast<size_t>(m_Rows[position].Offset));
}

void CfgReader::EnterRow(const std::type_info& rowType, size_t position) {
    if (const auto again = std::ranges::find(m_Reading, position); again != m_Reading.end()) {
        std::string cycle;
        for (auto reading = again; reading != m_Reading.end(); ++reading) {
            cycle += fmt::format("{} → ", m_Rows[*reading].Id);
        }
        throw Base::InvalidDataException(
            fmt::format("Table {}: the row of key {} is asked for while it is being read, through the rows {}{}. Rows "
                        "that take each other as templates would be read without end.",
                        Base::FullTypeName(rowType), m_Rows[position].Id, cycle, m_Rows[position].Id));
    }
    if (m_Reading.size() == MaxRowsBeingRead) {
        throw Base::InvalidDataException(fmt::format(
            "Table {}: the row of key {} is asked for while {} rows are being read inside one another, from the row of "
            "key {}. Rows may take each other as templates at most {} deep.",
            Base::FullTypeName(rowType), m_Rows[position].Id, m_Reading.size(), m_Rows[m_Reading.front()].Id,
            MaxRowsBeingRead));
    }
    m_Reading.push_back(position);
}

void CfgReader::ThrowPastRow(const std::type_info& rowType, size_t position) const {
    const IndexEntry& row = m_Rows[position];
    const uint64_t end = m_RowStartPos + RowEnd(position);
    const uint64_t length = RowEnd(position) - static_cast<uint64_t>(row.Offset);
    const bool fileEnds = end == m_File.size();
    const std::string where = fmt::format("Table {}, row of key {}: member {} of its DoRead, {},",
                                          Base::FullTypeName(rowType), row.Id, m_Place.Member, m_Place.Kind);
    if (m_Place.Start < end) {
        // A value that the row's bytes begin but do not end: damaged bytes, or a value of another kind.
        const std::string_view kind(m_Place.Kind);
        throw Base::InvalidDataException(
            fmt::format("{} begins at byte {} of the row's {} bytes and runs past their end{}: the bytes there hold no "
                        "{}.",
                        where, m_Place.Start - (m_RowStartPos + static_cast<uint64_t>(row.Offset)) + 1, length,
                        fileEnds ? ", which is the end of the file" : "", kind.substr(kind.find(' ') + 1)));
    }
    if (fileEnds) {
        // Where the last row ends, the file may have been cut off.
        throw Base::InvalidDataException(
            fmt::format("{} begins where the file ends, after the row's {} bytes: the file is cut off, or it was "
                        "built from a source without that field.",
                        where, length));
    }
    // The row's values are all there and the next row follows: the row class wants one more than the file has.
    throw Base::InvalidDataException(
        fmt::format("{} reads past the row's {} bytes. The row class reads a field that the file lacks: build the "
                    "table from a source that has every field it reads.",
                    where, length));
}

void CfgReader::ThrowWrongKey(const std::type_info& rowType, size_t position, int64_t key) const {
    throw Base::InvalidDataException(
        fmt::format("Table {}, row of key {}: its DoRead answers the key {}, so the index does not match the rows.",
                    Base::FullTypeName(rowType), m_Rows[position].Id, key));
}

void CfgReader::ThrowUnreadableRow(const std::type_info& rowType, size_t position) const {
    const IndexEntry& row = m_Rows[position];
    if (std::ranges::find(m_WideOffsets, position) != m_WideOffsets.end()) {
        throw Base::InvalidDataException(
            fmt::format("Table {}, row of key {} at position {}: its offset does not fit in 32 bits.",
                        Base::FullTypeName(rowType), row.Id, position));
    }
    if (OffsetInFile(position)) {
        const auto other = std::ranges::find_if(
            m_Rows, [&](const IndexEntry& entry) { return entry.Offset == row.Offset && entry.Id != row.Id; });
        throw Base::InvalidDataException(
            fmt::format("Table {}, row of key {} at position {}: the row of key {} begins at its offset {} too, which "
                        "leaves one of them no bytes, and which one owns the bytes there is unknown.",
                        Base::FullTypeName(rowType), row.Id, position, other->Id, row.Offset));
    }
    throw Base::InvalidDataException(
        fmt::format("Table {}, row of key {} at position {}: its offset {} lies outside the rows' {} bytes.",
                    Base::FullTypeName(rowType), row.Id, position, row.Offset, m_File.size() - m_RowStartPos));
}

void CfgReader::TellBytesLeft(const std::type_info& rowType, size_t position) {
    if (std::exchange(m_ToldBytesLeft, true)) {
        return;
    }
    // Not refused: the format does not forbid bytes that no row reads (a writer may pad), and a row class that reads
    // fewer fields than the file holds still reads its own.
    const IndexEntry& row = m_Rows[position];
    const uint64_t length = RowEnd(position) - static_cast<uint64_t>(row.Offset);
    const uint64_t left = m_Data.Remaining();
    D::Warning(fmt::format("Table {}, row of key {}: its DoRead reads {} of the row's {} bytes, so the file holds {} "
                           "byte(s) more than the row class reads. The row class and the table may have been built "
                           "from sources whose fields differ; later rows of this table are not told.",
                           Base::FullTypeName(rowType), row.Id, length - left, length, left));
}

SharedString CfgReader::ReadString() {
    const int32_t index = ReadStringIndex();
    return StringAt(index < std::ssize(m_StrTexts) ? index : EmptyString);
}

int32_t CfgReader::ReadSize(const char* what, int64_t index) {
    bool fits = true;
    const int32_t size = ReadVarInt<int32_t>(&fits);
    if (!fits) [[unlikely]] {
        const std::string subject = index < 0 ? std::string(what) : fmt::format("{} {}", what, index);
        throw Base::InvalidDataException(
            m_Reading.empty()
                ? fmt::format("Table {}: {} does not fit in 32 bits.", Base::FullTypeName(*m_RowType), subject)
                : InRow(fmt::format("holds {} that does not fit in 32 bits.", subject)));
    }
    return size;
}

size_t CfgReader::ReadCount(size_t itemSize) {
    const int32_t count = ReadSize("a count");
    if (count < 0) {
        throw Base::InvalidDataException(InRow(fmt::format("holds a negative count, {}.", count)));
    }
    return m_Data.CheckCount(count, itemSize);
}

std::string CfgReader::InRow(std::string_view problem) const {
    if (m_Reading.empty()) {
        return std::string(problem);
    }
    return fmt::format("Table {}, row of key {}: member {} of its DoRead, {}, {}", Base::FullTypeName(*m_RowType),
                       m_Rows[m_Reading.back()].Id, m_Place.Member, m_Place.Kind, problem);
}

const SharedString& CfgReader::StringAt(int32_t index) {
    if (index < 0 || index >= std::ssize(m_StrTexts)) {
        throw Base::IndexOutOfRangeException(
            InRow(fmt::format("holds the string index {}, outside the table's {} strings.", index, m_StrTexts.size())));
    }
    SharedString& text = m_StrTexts[static_cast<size_t>(index)];
    const uint32_t position = m_StrPositions[static_cast<size_t>(index)];
    if (!text.IsNull() || index == AbsentString) {
        return text;
    }
    const size_t resume = m_Data.Position();
    m_Data.SetPosition(position);
    if (const int32_t length = ReadSize("the length of its string", int64_t(index)); length >= 0) {
        const std::string_view stored = Base::AsText(m_Data.ReadBytes(static_cast<uint64_t>(length)));
        text = SharedString(Base::IsValidUtf8(stored) ? std::string(stored) : Base::SanitizeUtf8(stored),
                            Detail::BlockAllocator<char>(m_Blocks));
    }
    m_Data.SetPosition(resume);
    return text;
}

} // namespace KVN::Cfg
