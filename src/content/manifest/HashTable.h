#pragma once

#include "base/OrderedMap.h"
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace KVN::ResourceManagement {

/// The string table of a manifest file: each distinct text once, under a 32-bit id. It always holds the empty text.
class HashTable {
public:
    /// With `complexHash` an id is the text's hash; without, ids count up from 0.
    HashTable(bool caseSensitive, bool complexHash) : HashTable(0, caseSensitive, complexHash) {}
    HashTable(size_t capacity, bool caseSensitive, bool complexHash);

    [[nodiscard]] int Count() const noexcept { return static_cast<int>(m_Table.size()); }
    [[nodiscard]] auto begin() const noexcept { return m_Table.begin(); }
    [[nodiscard]] auto end() const noexcept { return m_Table.end(); }

    /// Both throw InvalidDataException when the id already names another text.
    void Add(std::string_view str) { Add(CalculateHash(str), str); }
    void Add(int32_t hash, std::string_view str);

    bool Get(int32_t hash, std::string& val) const;
    /// The reverse index is built on first need and then follows only the ids that count up.
    bool Get(std::string_view val, int32_t& hash);
    /// Both throw KeyNotFoundException.
    [[nodiscard]] const std::string& operator[](int32_t hash) const;
    [[nodiscard]] int32_t operator[](std::string_view str);

private:
    int32_t CalculateHash(std::string_view input);

    int32_t m_NextHash = 0;
    Base::OrderedMap<int32_t, std::string> m_Table;
    std::optional<Base::StringMap<int32_t>> m_ReverseTable;
    bool m_CaseSensitive;
    bool m_ComplexHash;
};

} // namespace KVN::ResourceManagement
