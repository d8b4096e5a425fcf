#pragma once

#include "base/io/BinaryReader.h"
#include "content/manifest/Address.h"
#include "content/manifest/BundleData.h"
#include "content/manifest/HashTable.h"
#include "content/manifest/ManifestFile.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace KVN::ResourceManagement {

/// Reads a manifest file straight into the caller's tables, however those compare their keys.
class ManifestReader {
public:
    explicit ManifestReader(Base::ByteView file)
        : m_Content(std::make_shared<const Base::Bytes>(ManifestFile::Unwrap(file))), m_In(*m_Content) {
        m_Texts.Add(0, "");
    }
    ManifestReader(const ManifestReader&) = delete;

    /// The file's content, which holds every text of it: a table keyed by views keeps this for as long as the views.
    [[nodiscard]] const std::shared_ptr<const Base::Bytes>& Content() const noexcept { return m_Content; }

    /// Answers the format version. Throws for damaged data: ArgumentException for a key that its table holds already.
    /// A table whose keys are views gets views into Content().
    template <class Datas, class Names, class Sprites, class Atlases>
    int32_t Read(Datas& datas, Names& names, Sprites& sprites, Atlases& atlases, Address& address) {
        const auto version = m_In.Read<int32_t>();
        ReadHashTable();
        ReadTable(datas, [&](std::string_view name) { return ReadBundle(name); });
        ReadTable(names, [&](auto&) { return ReadBundleName(); }, 2 * IdSize);
        ReadTable(
            sprites,
            [&](auto&) {
                return std::make_shared<SpriteInfo>(SpriteInfo{std::string(ReadText()), std::string(ReadText())});
            },
            3 * IdSize);
        ReadTable(atlases, [&](auto&) { return std::string(ReadText()); }, 2 * IdSize);
        ReadTable(address, [&](auto&) { return ReadAddressableNames(); });
        return version;
    }

private:
    static constexpr size_t IdSize = sizeof(int32_t);

    void ReadHashTable() {
        const size_t count = ReadCount(IdSize + 1);
        m_Texts.Reserve(count + 1, true);
        for (size_t i = 0; i < count; ++i) {
            const auto id = m_In.Read<int32_t>();
            m_Texts.Add(id, m_In.ReadStringView());
        }
    }

    /// `recordSize` is the size of every record of the table when they are all alike, else 0.
    template <class Map, class ReadValue>
    void ReadTable(Map& table, ReadValue readValue, size_t recordSize = 0) {
        const size_t count = ReadCount(2 * IdSize);
        if constexpr (requires { table.Reserve(count); }) {
            table.Reserve(count);
        }
        if constexpr (requires { table.PrefetchHashed(table.HashOf(std::string_view())); }) {
            if (recordSize != 0) {
                ReadTableAhead(table, readValue, count, recordSize);
                return;
            }
        }
        for (size_t i = 0; i < count; ++i) {
            const std::string_view key = ReadText();
            table.Add(typename Map::key_type(key), readValue(key));
        }
    }

    // Adding a key to a large table waits on memory for the key's slot in the index, and for the key's text before
    // that. Where every record has the same size, the keys of the records to come can be found before their turn, so
    // their texts and then their slots are asked for that many records early and the waits overlap. Each key is
    // still hashed once.
    template <class Map, class ReadValue>
    void ReadTableAhead(Map& table, ReadValue& readValue, size_t count, size_t recordSize) {
        static constexpr size_t Ahead = 8;
        struct Hashed {
            int32_t id = 0;
            size_t hash = 0;
            bool known = false;
        };
        // A key that cannot be found ahead, in data cut short or under an unknown id, is hashed, or its id refused,
        // in its turn; so is one whose id turns out otherwise.
        const auto keyAhead = [&](size_t records, int32_t& id) -> const std::string_view* {
            const size_t offset = m_In.Position() + records * recordSize;
            if (offset > m_In.Length() || m_In.Length() - offset < IdSize) {
                return nullptr;
            }
            std::memcpy(&id, m_In.Source().data() + offset, IdSize);
            return m_Texts.Find(id);
        };
        const auto hashAhead = [&](size_t records) -> Hashed {
            int32_t id = 0;
            const std::string_view* key = keyAhead(records, id);
            if (!key) {
                return {};
            }
            const size_t hash = table.HashOf(*key);
            table.PrefetchHashed(hash);
            return {id, hash, true};
        };
        std::array<Hashed, Ahead> ahead;
        for (size_t i = 0; i < std::min(count, Ahead); ++i) {
            ahead[i] = hashAhead(i);
        }
        for (size_t i = 0; i < count; ++i) {
            const Hashed hashed = ahead[i % Ahead];
            if (i + 2 * Ahead < count) {
                int32_t id = 0;
                if (const std::string_view* key = keyAhead(2 * Ahead, id)) {
                    __builtin_prefetch(key->data());
                }
            }
            if (i + Ahead < count) {
                ahead[i % Ahead] = hashAhead(Ahead);
            }
            const auto id = m_In.Read<int32_t>();
            const std::string_view key = Text(id);
            auto value = readValue(key);
            table.Add(typename Map::key_type(key), std::move(value),
                      hashed.known && hashed.id == id ? hashed.hash : table.HashOf(key));
        }
    }

    std::shared_ptr<BundleData> ReadBundle(std::string_view name) {
        auto bundle = std::make_shared<BundleData>();
        bundle->bundleName = name;
        bundle->bundleHash = m_In.ReadString();
        bundle->bundleInPack = m_In.Read<bool>();
        bundle->isStreamedAssets = m_In.Read<bool>();
        bundle->groups = ReadText();
        bundle->bundleDependencies.resize(ReadCount(IdSize));
        for (std::string& dependency : bundle->bundleDependencies) {
            dependency = ReadText();
        }
        bundle->bundleSize = m_In.Read<int64_t>();
        bundle->bundleCrc = m_In.Read<uint32_t>();
        return bundle;
    }

    // A bundle's assets are listed together, so the assets in a row that name one bundle share one record.
    std::shared_ptr<BundleName> ReadBundleName() {
        const auto id = m_In.Read<int32_t>();
        if (!m_LastName || id != m_LastNameId) {
            m_LastName = std::make_shared<BundleName>(BundleName{std::string(m_Texts.At(id))});
            m_LastNameId = id;
        }
        Spend(m_LastName->bundleName.size());
        return m_LastName;
    }

    std::shared_ptr<AddressableNames> ReadAddressableNames() {
        auto group = std::make_shared<AddressableNames>();
        ReadTable(*group, [&](auto&) { return std::string(ReadText()); });
        return group;
    }

    size_t ReadCount(size_t itemSize) {
        const size_t count = m_In.ReadCount(itemSize);
        Spend(uint64_t{count} * sizeof(std::string));
        return count;
    }

    std::string_view ReadText() { return Text(m_In.Read<int32_t>()); }

    std::string_view Text(int32_t id) {
        const std::string_view text = m_Texts.At(id);
        Spend(text.size());
        return text;
    }

    // Four bytes of id can stand for a text of any length, so the size of the file alone does not bound the result.
    void Spend(uint64_t bytes) {
        if (bytes > m_Budget) {
            throw Base::InvalidDataException("The manifest's tables are too large.");
        }
        m_Budget -= bytes;
    }

    const std::shared_ptr<const Base::Bytes> m_Content;
    Base::BinaryReader m_In;
    // The file's texts, as views into its content. Id 0 starts as the empty text.
    TextsById<std::string_view> m_Texts;
    std::shared_ptr<BundleName> m_LastName;
    int32_t m_LastNameId = 0;
    uint64_t m_Budget = ManifestFile::MaxContentSize;
};

} // namespace KVN::ResourceManagement
