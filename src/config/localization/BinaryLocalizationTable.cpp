/*
 * Looks up texts in a stream by the hash of their key. Loading reads two parallel columns, hashes
 * and offsets; a lookup asks the patches, then the cache, then searches the hashes and reads the
 * entry at the matching offset. An entry holds its value followed by its key. All reads share one
 * stream position, so ReadValueAt sets it each time. A failure in the header closes the stream,
 * and without a stream the file is not searched.
 */
#include "config/localization/BinaryLocalizationTable.h"

#include "base/text/Utf.h"
#include "config/text/StreamReading.h"
#include "core/log/D.h"

#include <algorithm>

namespace KVN::Localization {

std::shared_ptr<BinaryLocalizationTable> BinaryLocalizationTable::Load(std::unique_ptr<Base::Stream> stream) {
    auto table = std::make_shared<BinaryLocalizationTable>();
    return table->LoadFromStream(std::move(stream)) ? table : nullptr;
}

int32_t BinaryLocalizationTable::CalculateHash(std::string_view input) {
    // Not the usual offset basis; shipped files depend on it.
    constexpr uint32_t Seed = 3;
    constexpr uint32_t Prime = 16777619;
    uint32_t hash = Seed;
    // The xor comes before the multiplication, which wraps at 32 bits. For "a" the result is (3 ^
    // 97) * 16777619 = 98 * 16777619 = 1644206662.
    for (const char16_t unit : Base::ToUtf16(input)) {
        hash = (hash ^ unit) * Prime;
    }
    return static_cast<int32_t>(hash);
}

bool BinaryLocalizationTable::LoadFromStream(std::unique_ptr<Base::Stream> stream) {
    m_Stream = std::move(stream);
    m_Cache.clear();
    try {
        if (m_Stream) {
            ReadHeader();
        }
    } catch (const Base::Exception& error) {
        D::Error(error.Message());
        m_Stream.reset();
    }
    return m_Stream != nullptr;
}

void BinaryLocalizationTable::ReadHeader() {
    const auto declared = StreamReading::Read<int32_t>(*m_Stream);
    // An entry takes 8 bytes here, one hash and one offset. The count is checked before the
    // columns are resized to it.
    const size_t count = StreamReading::CheckCount(*m_Stream, declared, 2 * sizeof(int32_t));
    for (std::vector<int32_t>* column : {&m_Ids, &m_Offsets}) {
        column->resize(count);
        StreamReading::ReadArray<int32_t>(*m_Stream, *column);
    }
}

bool BinaryLocalizationTable::TryGetValue(std::string_view key, std::string_view& value) {
    value = {};
    if (key.empty()) {
        return false;
    }
    for (const auto& [name, patch] : m_PatchedLocalizations) {
        if (patch->TryGetValue(key, value)) {
            return true;
        }
    }
    auto cached = m_Cache.find(key);
    if (cached == m_Cache.end()) {
        std::string text;
        if (!TryReadKey(key, text)) {
            return false;
        }
        // Only found texts are cached; an absent key is searched for each time. Map nodes stay in
        // place when the table grows, so views handed out earlier remain valid.
        cached = m_Cache.emplace(key, std::move(text)).first;
    }
    value = cached->second;
    return true;
}

bool BinaryLocalizationTable::TryReadKey(std::string_view key, std::string& value) {
    try {
        if (m_Stream && SearchFile(key, value)) {
            return true;
        }
    } catch (const Base::Exception& error) {
        D::Error("The language file is damaged at key {0}: {1}", key, error.Message());
    }
    // A search that failed may have left the text of another key here.
    value.clear();
    return false;
}

bool BinaryLocalizationTable::SearchFile(std::string_view key, std::string& value) {
    // Needs the hashes in ascending order as signed integers. A position in m_Ids is also the
    // position of its offset in m_Offsets.
    const auto run = std::ranges::equal_range(m_Ids, CalculateHash(key));
    const bool compareKeys = preciseSearch || run.size() > 1;
    for (const int32_t offset : std::span(m_Offsets.begin() + (run.begin() - m_Ids.begin()), run.size())) {
        value = ReadValueAt(offset);
        // This read yields the key, because ReadValueAt has just stopped behind the value.
        if (!compareKeys || StreamReading::ReadString(*m_Stream) == key) {
            return true;
        }
    }
    return false;
}

std::string BinaryLocalizationTable::ReadValueAt(int32_t offset) {
    if (offset < 0 || offset >= m_Stream->Length()) {
        throw Base::InvalidDataException("An entry lies outside the file.");
    }
    m_Stream->SetPosition(offset);
    return StreamReading::ReadString(*m_Stream);
}

std::vector<std::string> BinaryLocalizationTable::GetAllLocaleKeys() {
    if (!m_Stream) {
        throw Base::ObjectDisposedException("The language file is not open.");
    }
    std::vector<std::string> keys;
    for (const int32_t offset : m_Offsets) {
        // The value is discarded; the call serves to move the stream to the key.
        ReadValueAt(offset);
        keys.push_back(StreamReading::ReadString(*m_Stream));
    }
    return keys;
}

void BinaryLocalizationTable::AddLocalization(const std::string& name, std::shared_ptr<ILocalizationTable> part) {
    if (!part) {
        throw Base::ArgumentNullException("The patch is null.");
    }
    // Adding the same table again under its name must not dispose it, hence the comparison.
    if (const auto earlier = std::exchange(m_PatchedLocalizations[name], part); earlier && earlier != part) {
        earlier->Dispose();
    }
}

void BinaryLocalizationTable::Dispose() {
    m_Stream.reset();
    for (const auto& [name, patch] : std::exchange(m_PatchedLocalizations, {})) {
        patch->Dispose();
    }
}

} // namespace KVN::Localization
