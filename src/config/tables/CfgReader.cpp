#include "config/tables/CfgReader.h"

#include "base/Numeric.h"
#include "base/text/Utf.h"
#include "core/assets/TextAssetEx.h"
#include "core/log/D.h"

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
    if (const int32_t version = DoReadInt(); version != VersionCode) {
        D::Error("CfgReader Version {0} != {1}", version, VersionCode);
        return false;
    }
    ReadStringTable();
    ReadIndex();
    return true;
}

void CfgReader::ReadStringTable() {
    const int32_t count = DoReadInt();
    if (count < FirstStoredString) {
        throw Base::IndexOutOfRangeException("The string table lacks its first two entries.");
    }
    // The length of the longest string, which nothing here needs.
    DoReadInt();
    const size_t size = FirstStoredString + m_Data.CheckCount(count - FirstStoredString);
    m_StrPositions.resize(size);
    m_StrTexts.resize(size);
    for (uint32_t& position : std::span(m_StrPositions).subspan(FirstStoredString)) {
        position = Base::CheckedCast<uint32_t>(m_Data.Position());
        m_Data.Skip(static_cast<uint64_t>(std::max(DoReadInt(), 0)));
    }
    m_StrTexts[EmptyString] = SharedString(std::string());
}

void CfgReader::ReadIndex() {
    const size_t count = ReadCount(2);
    m_Rows.resize(count);
    for (IndexEntry& row : m_Rows) {
        Read(row.Id, row.Offset);
    }
    m_RowStartPos = m_Data.Position();
}

void CfgReader::ForgetStream() noexcept {
    m_Data = Base::BinaryReader(Base::ByteView());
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

std::optional<int32_t> CfgReader::FindOffset(int32_t id) const noexcept {
    if (!m_Stream || m_Rows.empty()) {
        return std::nullopt;
    }
    // Where the ids are numbered through, there is nothing to search for.
    const size_t guess = static_cast<uint32_t>(id) - static_cast<uint32_t>(m_Rows.front().Id);
    if (guess < m_Rows.size() && m_Rows[guess].Id == id) {
        return m_Rows[guess].Offset;
    }
    // Halving without a branch: the processor cannot guess which way a lookup goes.
    size_t first = 0;
    for (size_t count = m_Rows.size(); count > 1; count -= count / 2) {
        __builtin_prefetch(&m_Rows[first + count / 4]);
        __builtin_prefetch(&m_Rows[first + count / 2 + count / 4]);
        first += static_cast<size_t>(m_Rows[first + count / 2].Id <= id) * (count / 2);
    }
    return m_Rows[first].Id == id ? std::optional(m_Rows[first].Offset) : std::nullopt;
}

void CfgReader::PrefetchRow(int32_t id) const noexcept {
    if (const std::optional<int32_t> offset = FindOffset(id); offset && *offset >= 0) {
        if (const size_t position = m_RowStartPos + static_cast<size_t>(*offset); position < m_Data.Length()) {
            __builtin_prefetch(m_Data.Source().data() + position);
        }
    }
}

void CfgReader::SeekRow(int32_t offset) {
    if (!m_Stream->CanRead()) {
        throw Base::ObjectDisposedException("The table's stream has been closed.");
    }
    if (offset < 0) {
        throw Base::InvalidDataException("A row's offset is negative.");
    }
    m_Data.SetPosition(uint64_t{m_RowStartPos} + static_cast<uint64_t>(offset));
}

SharedString CfgReader::DoReadString() {
    const int32_t index = DoReadInt();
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
    if (const int32_t length = DoReadInt(); length >= 0) {
        const std::string_view stored = Base::AsText(m_Data.ReadBytes(static_cast<uint64_t>(length)));
        text = SharedString(Base::IsValidUtf8(stored) ? std::string(stored) : Base::SanitizeUtf8(stored),
                            Detail::BlockAllocator<char>(m_Blocks));
    }
    m_Data.SetPosition(resume);
    return text;
}

} // namespace KVN::Cfg
