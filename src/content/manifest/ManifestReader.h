#pragma once

#include "base/io/BinaryReader.h"
#include "content/manifest/Address.h"
#include "content/manifest/BundleData.h"
#include "content/manifest/HashTable.h"
#include "content/manifest/ManifestFile.h"

#include <memory>
#include <string>

namespace KVN::ResourceManagement {

/// Reads a manifest file straight into the caller's tables, however those compare their keys.
class ManifestReader {
public:
    explicit ManifestReader(Base::ByteView file) : m_Content(ManifestFile::Unwrap(file)), m_In(m_Content) {}
    ManifestReader(const ManifestReader&) = delete;

    /// Answers the format version. Throws for damaged data: ArgumentException for a key that its table holds already.
    template <class Datas, class Names, class Sprites, class Atlases>
    int32_t Read(Datas& datas, Names& names, Sprites& sprites, Atlases& atlases, Address& address) {
        const auto version = m_In.Read<int32_t>();
        ReadHashTable();
        ReadTable(datas, [&](const std::string& name) { return ReadBundle(name); });
        ReadTable(names, [&](auto&) { return std::make_shared<BundleName>(BundleName{ReadText()}); });
        ReadTable(sprites, [&](auto&) { return std::make_shared<SpriteInfo>(SpriteInfo{ReadText(), ReadText()}); });
        ReadTable(atlases, [&](auto&) { return ReadText(); });
        ReadTable(address, [&](auto&) { return ReadAddressableNames(); });
        return version;
    }

private:
    static constexpr size_t IdSize = sizeof(int32_t);

    void ReadHashTable() {
        const size_t count = ReadCount(IdSize + 1);
        m_Texts = HashTable(count, true, false);
        for (size_t i = 0; i < count; ++i) {
            const auto id = m_In.Read<int32_t>();
            m_Texts.Add(id, m_In.ReadString());
        }
    }

    template <class Map, class ReadValue>
    void ReadTable(Map& table, ReadValue readValue) {
        const size_t count = ReadCount(2 * IdSize);
        if constexpr (requires { table.Reserve(count); }) {
            table.Reserve(count);
        }
        for (size_t i = 0; i < count; ++i) {
            const std::string& key = ReadText();
            table.Add(key, readValue(key));
        }
    }

    std::shared_ptr<BundleData> ReadBundle(const std::string& name) {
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

    std::shared_ptr<AddressableNames> ReadAddressableNames() {
        auto group = std::make_shared<AddressableNames>();
        ReadTable(*group, [&](auto&) { return ReadText(); });
        return group;
    }

    size_t ReadCount(size_t itemSize) {
        const size_t count = m_In.ReadCount(itemSize);
        Spend(uint64_t{count} * sizeof(std::string));
        return count;
    }

    const std::string& ReadText() {
        const std::string& text = m_Texts[m_In.Read<int32_t>()];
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

    const Base::Bytes m_Content;
    Base::BinaryReader m_In;
    HashTable m_Texts{true, false};
    uint64_t m_Budget = ManifestFile::MaxContentSize;
};

} // namespace KVN::ResourceManagement
