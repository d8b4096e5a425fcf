#include "content/manifest/HashTable.h"

#include "base/text/Format.h"
#include "resources/bundles/BundleUtility.h"

namespace KVN::ResourceManagement {

HashTable::HashTable(size_t capacity, bool caseSensitive, bool complexHash)
    : m_CaseSensitive(caseSensitive), m_ComplexHash(complexHash) {
    m_Table.Reserve(capacity);
    Add("");
}

void HashTable::Add(int32_t hash, std::string_view str) {
    const std::string* stored = m_Table.Find(hash);
    if (!stored) {
        m_Table.Add(hash, std::string(str));
    } else if (*stored != str) {
        throw Base::InvalidDataException(
            Base::Format("HashTable add failed: {0}, hash conflict with '{1}'", str, *stored));
    }
}

bool HashTable::Get(int32_t hash, std::string& val) const {
    const std::string* stored = m_Table.Find(hash);
    val = stored ? *stored : std::string();
    return stored != nullptr;
}

bool HashTable::Get(std::string_view val, int32_t& hash) {
    if (!m_ReverseTable) {
        m_ReverseTable.emplace();
        for (const auto& [id, text] : m_Table) {
            m_ReverseTable->emplace(text, id);
        }
    }
    const auto entry = m_ReverseTable->find(val);
    const bool found = entry != m_ReverseTable->end();
    hash = found ? entry->second : 0;
    return found;
}

const std::string& HashTable::operator[](int32_t hash) const {
    // Ids that count up are their own positions.
    if (hash >= 0 && hash < Count() && begin()[hash].first == hash) {
        return begin()[hash].second;
    }
    if (const std::string* stored = m_Table.Find(hash)) {
        return *stored;
    }
    throw Base::KeyNotFoundException(Base::Format("Hash not found: '{0}'", hash));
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
    m_ReverseTable->emplace(input, m_NextHash);
    return m_NextHash++;
}

} // namespace KVN::ResourceManagement
