#include "config/tables/CfgReader.h"

#include "base/Numeric.h"
#include "base/TypeName.h"
#include "base/text/Utf.h"
#include "core/assets/TextAssetEx.h"
#include "core/log/D.h"

#include <fmt/format.h>

namespace KVN::Cfg {
namespace {

// These two are not stored.
constexpr int32_t AbsentString = 0;
constexpr int32_t EmptyString = 1;
constexpr int32_t FirstStoredString = 2;

} // namespace

bool CfgReader::Open(std::shared_ptr<Base::Stream> stream, const std::type_info& rowType) {
    if (!stream) {
        D::Error("CfgReader start read " + Base::ShortTypeName(rowType) + " on null stream");
        return false;
    }
    ForgetStream();
    m_Stream = std::move(stream);
    if (const auto* asset = dynamic_cast<const Misc::TextAssetExStream*>(m_Stream.get())) {
        m_Data = Base::BinaryReader(asset->Remaining());
    } else {
        m_Copy = m_Stream->ReadToEnd();
        m_Data = Base::BinaryReader(m_Copy);
    }
    m_File = m_Data.Source();
    if (const int32_t version = ReadVarInt<int32_t>(); version != VersionCode) {
        D::Error("CfgReader Version {0} != {1}", version, VersionCode);
        return false;
    }
    ReadStringTable();
    ReadIndex();
    return true;
}

void CfgReader::ReadStringTable() {
    const int32_t count = ReadVarInt<int32_t>();
    if (count < FirstStoredString) {
        throw Base::IndexOutOfRangeException("The string table lacks its first two entries.");
    }
    // The length of the longest string, which nothing here needs.
    ReadVarInt<int32_t>();
    const size_t size = FirstStoredString + m_Data.CheckCount(count - FirstStoredString);
    m_StrPositions.resize(size);
    m_StrTexts.resize(size);
    for (uint32_t& position : std::span(m_StrPositions).subspan(FirstStoredString)) {
        position = Base::CheckedCast<uint32_t>(m_Data.Position());
        m_Data.Skip(static_cast<uint64_t>(std::max(ReadVarInt<int32_t>(), 0)));
    }
    m_StrTexts[EmptyString] = SharedString(std::string());
}

void CfgReader::ReadIndex() {
    const size_t count = ReadCount(2);
    m_Rows.resize(count);
    for (IndexEntry& row : m_Rows) {
        row.Id = ReadVarInt<int32_t>();
        row.Offset = ReadVarInt<int32_t>();
    }
    m_RowStartPos = m_Data.Position();
    if (!std::ranges::is_sorted(m_Rows, {}, &IndexEntry::Offset)) {
        m_SortedOffsets.resize(m_Rows.size());
        std::ranges::transform(m_Rows, m_SortedOffsets.begin(), &IndexEntry::Offset);
        std::ranges::sort(m_SortedOffsets);
    }
}

void CfgReader::ForgetStream() noexcept {
    m_Data = Base::BinaryReader(Base::ByteView());
    m_File = Base::ByteView();
    m_SortedOffsets = std::vector<int32_t>();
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
    const int32_t offset = m_Rows[position].Offset;
    uint64_t end = m_File.size() - m_RowStartPos;
    if (m_SortedOffsets.empty()) {
        // Rows that share their bytes share an offset, and end where the next one begins.
        for (size_t next = position + 1; next < m_Rows.size(); ++next) {
            if (m_Rows[next].Offset != offset) {
                return std::min(end, static_cast<uint64_t>(m_Rows[next].Offset));
            }
        }
        return end;
    }
    if (const auto next = std::ranges::upper_bound(m_SortedOffsets, offset); next != m_SortedOffsets.end()) {
        end = std::min(end, static_cast<uint64_t>(*next));
    }
    return end;
}

void CfgReader::SeekRow(size_t position) {
    if (!m_Stream->CanRead()) {
        throw Base::ObjectDisposedException("The table's stream has been closed.");
    }
    const int32_t offset = m_Rows[position].Offset;
    if (offset < 0) {
        throw Base::InvalidDataException("A row's offset is negative.");
    }
    const uint64_t start = uint64_t{m_RowStartPos} + static_cast<uint64_t>(offset);
    if (start > m_File.size()) {
        throw Base::EndOfStreamException("A row's offset lies beyond the end of the table.");
    }
    m_Data = Base::BinaryReader(m_File.first(static_cast<size_t>(m_RowStartPos + RowEnd(position))));
    m_Data.SetPosition(start);
}

void CfgReader::ThrowPastRow(const std::type_info& rowType, size_t position) const {
    const IndexEntry& row = m_Rows[position];
    const uint64_t length = RowEnd(position) - static_cast<uint64_t>(row.Offset);
    throw Base::InvalidDataException(fmt::format(
        "Table {}, row of key {}: member {} of its DoRead, {}, reads past the row's {} bytes. The row class "
        "reads a field that the file lacks: build the table from a source that has every field it reads.",
        Base::FullTypeName(rowType), row.Id, m_Place.Member, m_Place.Kind, length));
}

SharedString CfgReader::ReadString() {
    const int32_t index = ReadVarInt<int32_t>();
    return StringAt(index < std::ssize(m_StrTexts) ? index : EmptyString);
}

const SharedString& CfgReader::StringAt(int32_t index) {
    if (index < 0 || index >= std::ssize(m_StrTexts)) {
        throw Base::IndexOutOfRangeException("A string's index lies outside the string table.");
    }
    SharedString& text = m_StrTexts[static_cast<size_t>(index)];
    const uint32_t position = m_StrPositions[static_cast<size_t>(index)];
    if (!text.IsNull() || index == AbsentString) {
        return text;
    }
    const size_t resume = m_Data.Position();
    m_Data.SetPosition(position);
    if (const int32_t length = ReadVarInt<int32_t>(); length >= 0) {
        const std::string_view stored = Base::AsText(m_Data.ReadBytes(static_cast<uint64_t>(length)));
        text = SharedString(Base::IsValidUtf8(stored) ? std::string(stored) : Base::SanitizeUtf8(stored),
                            Detail::BlockAllocator<char>(m_Blocks));
    }
    m_Data.SetPosition(resume);
    return text;
}

} // namespace KVN::Cfg
