#pragma once

#include "base/Exception.h"
#include "base/OrderedMap.h"
#include "base/text/Format.h"
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KVN::ResourceManagement {

/// Texts under 32-bit ids, each id naming one text, in the order they were added: the store of a manifest's string
/// table, whether it owns its texts or views them in the file. Ids that count up from 0 index a list; only others
/// are looked up in a map.
template <class Text>
class TextsById {
public:
    [[nodiscard]] size_t size() const noexcept { return m_Listed.size() + m_Others.size(); }

    /// Room for `count` texts, under ids that count up or under others.
    void Reserve(size_t count, bool countingUp) {
        if (countingUp) {
            m_Listed.reserve(count);
        } else {
            m_Others.Reserve(count);
        }
    }

    /// Throws InvalidDataException when the id already names another text.
    void Add(int32_t id, std::string_view text) {
        if (const Text* stored = Find(id)) {
            if (*stored != text) {
                throw Base::InvalidDataException(
                    Base::Format("HashTable add failed: {0}, hash conflict with '{1}'", text, *stored));
            }
        } else if (static_cast<size_t>(id) == m_Listed.size() && m_Others.empty()) {
            m_Listed.emplace_back(text);
        } else {
            m_Others.Add(id, Text(text));
        }
    }

    /// Null for an unknown id.
    [[nodiscard]] const Text* Find(int32_t id) const {
        return id >= 0 && static_cast<size_t>(id) < m_Listed.size() ? &m_Listed[static_cast<size_t>(id)]
                                                                    : m_Others.Find(id);
    }

    /// Throws KeyNotFoundException.
    [[nodiscard]] const Text& At(int32_t id) const {
        if (const Text* stored = Find(id)) {
            return *stored;
        }
        throw Base::KeyNotFoundException(Base::Format("Hash not found: '{0}'", id));
    }

    /// Calls `visit(id, text)` for each, in the order they were added.
    template <class Visit>
    void ForEach(Visit visit) const {
        for (size_t id = 0; id < m_Listed.size(); ++id) {
            visit(static_cast<int32_t>(id), m_Listed[id]);
        }
        for (const auto& [id, text] : m_Others) {
            visit(id, text);
        }
    }

private:
    // Once an id is out of turn, the list stops growing, so that each id lives in one place and the list holds the
    // texts added first.
    std::vector<Text> m_Listed;
    Base::OrderedMap<int32_t, Text> m_Others;
};

/// The string table of a manifest file: each distinct text once, under a 32-bit id. It always holds the empty text.
class HashTable {
public:
    /// With `complexHash` an id is the text's hash; without, ids count up from 0.
    HashTable(bool caseSensitive, bool complexHash) : HashTable(0, caseSensitive, complexHash) {}
    HashTable(size_t capacity, bool caseSensitive, bool complexHash);

    [[nodiscard]] int Count() const noexcept { return static_cast<int>(m_Table.size()); }
    /// Calls `visit(id, text)` for each, in the order they were added.
    template <class Visit>
    void ForEach(Visit visit) const {
        m_Table.ForEach(visit);
    }

    /// Both throw InvalidDataException when the id already names another text.
    void Add(std::string_view str) { Add(CalculateHash(str), str); }
    void Add(int32_t hash, std::string_view str) { m_Table.Add(hash, str); }

    bool Get(int32_t hash, std::string& val) const;
    /// The reverse index is built on first need and then follows only the ids that count up.
    bool Get(std::string_view val, int32_t& hash);
    /// Both throw KeyNotFoundException.
    [[nodiscard]] const std::string& operator[](int32_t hash) const { return m_Table.At(hash); }
    [[nodiscard]] int32_t operator[](std::string_view str);

private:
    int32_t CalculateHash(std::string_view input);

    int32_t m_NextHash = 0;
    TextsById<std::string> m_Table;
    std::optional<Base::StringMap<int32_t>> m_ReverseTable;
    bool m_CaseSensitive;
    bool m_ComplexHash;
};

} // namespace KVN::ResourceManagement
