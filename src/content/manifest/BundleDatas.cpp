/*
 * Turns a manifest in memory into file bytes and back, and edits its tables. Writing goes through
 * Writer, whose output ManifestFile wraps; reading goes through ManifestReader, which takes the
 * tables in the same order as Writer puts them out. The three ways to read end in the one that
 * takes bytes, and a failure there is logged and becomes null. Merge and CollectAllBundleAssets
 * work on records held by shared pointer, so other holders of a record see what is changed in it.
 */
#include "content/manifest/BundleDatas.h"

#include "base/io/BinaryWriter.h"
#include "base/io/File.h"
#include "content/ErrorLog.h"
#include "content/manifest/HashTable.h"
#include "content/manifest/ManifestFile.h"
#include "content/manifest/ManifestReader.h"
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

        // The file is the version, the number of texts, an id and a text for each, then the tables
        // gathered above. The order of those tables must stay that of the Read call in
        // Deserialize.
        Base::BinaryWriter file;
        file.Write<int32_t>(data.Version);
        file.Write<int32_t>(m_Texts.Count());
        m_Texts.ForEach([&](int32_t id, const std::string& text) {
            file.Write<int32_t>(id);
            file.WriteString(text);
        });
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
            // Thrown while the bytes are still being built, so the file on disk is left as it was.
            throw Base::NullReferenceException("A manifest table holds a null record.");
        }
        WriteValue(*record);
    }

    void WriteValue(const std::string& text) {
        m_Texts.Add(text);
        // The tables hold the text's id in place of the text, so a reader needs the string table
        // first.
        m_Tables.Write<int32_t>(m_Texts[text]);
    }

    void WriteValue(const BundleData& bundle) {
        // The hash is written in place, not through the string table. The order of these fields is
        // the file format. The record's bundleName and bundleAssets are not written.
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

    // A group is a table inside the table: its own count, then pairs of address and path ids.
    void WriteValue(const AddressableNames& group) { WriteTable(group); }

    HashTable m_Texts{true, false};
    Base::BinaryWriter m_Tables;
};

} // namespace

void BundleDatas::Serialize(const std::string& path, const BundleDatas& o) {
    Base::File::WriteAtomic(path, Serialize(o));
}

Base::Bytes BundleDatas::Serialize(const BundleDatas& o) {
    // A Writer serves for one manifest, since its texts and tables are not emptied after Write.
    return ManifestFile::Wrap(Writer().Write(o));
}

std::shared_ptr<BundleDatas> BundleDatas::Deserialize(const std::string& path) {
    try {
        // The handler below is for a failed file read; bad contents are logged by the overload
        // called here, which answers null itself.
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
    Engine::LogExceptions([&] {
        const auto read = std::make_shared<BundleDatas>();
        read->Version =
            ManifestReader(file).Read(read->Datas, read->Names, read->Sprites, read->Atlases, read->Address);
        // Set last, so a read that throws halfway yields null and not a partly filled manifest.
        data = read;
    });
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
    // Addresses merge within their group: {a: 1, b: 2} merged with {b: 3} gives {a: 1, b: 3}.
    // Version stays as it was.
    Address.Merge(&bundleDatas->Address);
}

void BundleDatas::AddAddress(std::string_view key, std::string address, std::string assetPath) {
    Address.Add(key, std::move(address), std::move(assetPath));
}

bool BundleDatas::RemoveAddress(std::string_view key, std::string_view address) {
    const auto* group = Address.Find(key);
    // A group that loses its last address stays in the map. The answer is false when there is no
    // such group.
    return group && *group && (*group)->Remove(address);
}

void BundleDatas::CollectAllBundleAssets() {
    Base::StringMap<std::vector<std::string>> assets;
    for (const auto& [path, name] : Names) {
        assets[name->bundleName].push_back(path);
    }
    for (const auto& [name, bundle] : Datas) {
        // A bundle that no asset names gets an empty list, not an absent one. Moving the list out
        // is fine because each name occurs once in Datas.
        bundle->bundleAssets = std::move(assets[name]);
    }
}

} // namespace KVN::ResourceManagement
