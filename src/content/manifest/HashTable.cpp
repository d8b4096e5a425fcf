/*
 * Gives texts their ids and finds either from the other. Adding a text first works out its id, by
 * hash or through the reverse index, then stores the pair in the table. Lookups by text use that
 * same index.
 */
#include "content/manifest/HashTable.h"

#include "resources/bundles/BundleUtility.h"

namespace KVN::ResourceManagement {

HashTable::HashTable(size_t capacity, bool caseSensitive, bool complexHash)
    : m_CaseSensitive(caseSensitive), m_ComplexHash(complexHash) {
    m_Table.Reserve(capacity, !complexHash);
    // Where ids count up, this takes id 0 for the empty text, so the next new text gets 1.
    Add("");
}

bool HashTable::Get(int32_t hash, std::string& val) const {
    const std::string* stored = m_Table.Find(hash);
    val = stored ? *stored : std::string();
    return stored != nullptr;
}

bool HashTable::Get(std::string_view val, int32_t& hash) {
    if (!m_ReverseTable) {
        m_ReverseTable.emplace();
        m_Table.ForEach([&](int32_t id, const std::string& text) { m_ReverseTable->emplace(text, id); });
    }
    const auto entry = m_ReverseTable->find(val);
    const bool found = entry != m_ReverseTable->end();
    hash = found ? entry->second : 0;
    return found;
}

int32_t HashTable::operator[](std::string_view str) {
    if (int32_t hash = 0; Get(str, hash)) {
        return hash;
    }
    throw Base::KeyNotFoundException(Base::Format("Hash value not found: '{0}'", str));
}

int32_t HashTable::CalculateHash(std::string_view input) {
    if (m_ComplexHash) {
        return BundleUtility::CalculateHash(input, m_CaseSensitive);
    }
    if (int32_t known = 0; Get(input, known)) {
        return known;
    }
    // Get has built the index by now; entering the text here gives a repeat its old id.
    m_ReverseTable->emplace(input, m_NextHash);
    return m_NextHash++;
}

} // namespace KVN::ResourceManagement
