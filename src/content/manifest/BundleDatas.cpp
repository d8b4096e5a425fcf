#include "content/manifest/BundleDatas.h"

#include "base/io/BinaryReader.h"
#include "base/io/BinaryWriter.h"
#include "base/io/File.h"
#include "content/ErrorLog.h"
#include "content/manifest/HashTable.h"
#include "content/manifest/ManifestFile.h"
#include "platform/engine/Log.h"

namespace KVN::ResourceManagement {
namespace {

/// Writes the tables first, since that is what gathers the texts of the string table in front of them.
class Writer {
public:
    Base::Bytes Write(const BundleDatas& data) {
        WriteTable(data.Datas);
        WriteTable(data.Names);
        WriteTable(data.Sprites);
        WriteTable(data.Atlases);
        WriteTable(data.Address);

        Base::BinaryWriter file;
        file.Write<int32_t>(data.Version);
        file.Write<int32_t>(m_Texts.Count());
        for (const auto& [id, text] : m_Texts) {
            file.Write<int32_t>(id);
            file.WriteString(text);
        }
        file.WriteBytes(m_Tables.Data());
        return file.Take();
    }

private:
    template <class Map>
    void WriteTable(const Map& table) {
        m_Tables.Write<int32_t>(static_cast<int32_t>(table.size()));
        for (const auto& [key, value] : table) {
            WriteValue(key);
            WriteValue(value);
        }
    }

    template <class Record>
    void WriteValue(const std::shared_ptr<Record>& record) {
        if (!record) {
            throw Base::NullReferenceException("A manifest table holds a null record.");
        }
        WriteValue(*record);
    }

    void WriteValue(const std::string& text) {
        m_Texts.Add(text);
        m_Tables.Write<int32_t>(m_Texts[text]);
    }

    void WriteValue(const BundleData& bundle) {
        m_Tables.WriteString(bundle.bundleHash);
        m_Tables.Write<bool>(bundle.bundleInPack);
        m_Tables.Write<bool>(bundle.isStreamedAssets);
        WriteValue(bundle.groups);
        m_Tables.Write<int32_t>(static_cast<int32_t>(bundle.bundleDependencies.size()));
        for (const std::string& dependency : bundle.bundleDependencies) {
            WriteValue(dependency);
        }
        m_Tables.Write<int64_t>(bundle.bundleSize);
        m_Tables.Write<uint32_t>(bundle.bundleCrc);
    }

    void WriteValue(const BundleName& name) { WriteValue(name.bundleName); }

    void WriteValue(const SpriteInfo& sprite) {
        WriteValue(sprite.atlasPath);
        WriteValue(sprite.spriteName);
    }

    void WriteValue(const AddressableNames& group) { WriteTable(group); }

    HashTable m_Texts{true, false};
    Base::BinaryWriter m_Tables;
};

class Reader {
public:
    explicit Reader(Base::ByteView content) : m_In(content) {}

    std::shared_ptr<BundleDatas> Read() {
        const auto data = std::make_shared<BundleDatas>();
        data->Version = m_In.Read<int32_t>();
        ReadHashTable();
        ReadTable(data->Datas, [&](const std::string& name) { return ReadBundle(name); });
        ReadTable(data->Names, [&](auto&) { return std::make_shared<BundleName>(BundleName{ReadText()}); });
        ReadTable(data->Sprites,
                  [&](auto&) { return std::make_shared<SpriteInfo>(SpriteInfo{ReadText(), ReadText()}); });
        ReadTable(data->Atlases, [&](auto&) { return ReadText(); });
        ReadTable(data->Address, [&](auto&) { return ReadAddressableNames(); });
        return data;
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
        const auto bundle = std::make_shared<BundleData>();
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
        const auto group = std::make_shared<AddressableNames>();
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

    Base::BinaryReader m_In;
    HashTable m_Texts{true, false};
    uint64_t m_Budget = ManifestFile::MaxContentSize;
};

} // namespace

void BundleDatas::Serialize(const std::string& path, const BundleDatas& o) {
    Base::File::WriteAtomic(path, Serialize(o));
}

Base::Bytes BundleDatas::Serialize(const BundleDatas& o) {
    return ManifestFile::Wrap(Writer().Write(o));
}

std::shared_ptr<BundleDatas> BundleDatas::Deserialize(const std::string& path) {
    try {
        return Deserialize(Base::File::ReadBytes(path));
    } catch (const std::exception& error) {
        LogCaught("Deserialize bundleDatas failed: ", "\n");
        Engine::Log::Exception(error);
        return nullptr;
    }
}

std::shared_ptr<BundleDatas> BundleDatas::Deserialize(Base::Stream& stream) {
    std::shared_ptr<BundleDatas> data;
    Engine::LogExceptions([&] { data = Deserialize(stream.ReadToEnd()); });
    return data;
}

std::shared_ptr<BundleDatas> BundleDatas::Deserialize(Base::ByteView file) {
    std::shared_ptr<BundleDatas> data;
    Engine::LogExceptions([&] { data = Reader(ManifestFile::Unwrap(file)).Read(); });
    return data;
}

void BundleDatas::Merge(const BundleDatas* bundleDatas) {
    if (!bundleDatas) {
        return;
    }
    MergeDictionaryByKey(bundleDatas->Datas, Datas);
    MergeDictionaryByKey(bundleDatas->Atlases, Atlases);
    MergeDictionaryByKey(bundleDatas->Sprites, Sprites);
    MergeDictionaryByKey(bundleDatas->Names, Names);
    Address.Merge(&bundleDatas->Address);
}

void BundleDatas::AddAddress(std::string_view key, std::string address, std::string assetPath) {
    Address.Add(key, std::move(address), std::move(assetPath));
}

bool BundleDatas::RemoveAddress(std::string_view key, std::string_view address) {
    const auto* group = Address.Find(key);
    return group && *group && (*group)->Remove(address);
}

void BundleDatas::CollectAllBundleAssets() {
    Base::StringMap<std::vector<std::string>> assets;
    for (const auto& [path, name] : Names) {
        assets[name->bundleName].push_back(path);
    }
    for (const auto& [name, bundle] : Datas) {
        bundle->bundleAssets = std::move(assets[name]);
    }
}

} // namespace KVN::ResourceManagement
