/*
 * Answers lookups of bundles, assets, sprites, atlases and addresses from tables read out of a
 * manifest file. Bytes from a stream, file or buffer go through Read, which fills the tables
 * directly and turns to a BundleDatas when a key is refused. Merge lays another manifest over this
 * one, and Diff lists the bundles of one manifest that differ from another's and are not cached.
 * Keys of the names table are stored through m_Paths, so a path goes there before it is added.
 * Records are held by shared pointer, so a change to one shows in each manifest that holds it.
 */
#include "content/manifest/BundleManifest.h"

#include "content/ErrorLog.h"
#include "content/ProcessState.h"
#include "content/manifest/ManifestReader.h"
#include "platform/engine/Log.h"
#include "platform/engine/assets/BundleCache.h"

#include <functional>

namespace KVN::ResourceManagement {
namespace {

std::string& TheAddressGroup() {
    static Base::Renewable<std::string> s_Group(Content::ProcessStates());
    return *s_Group;
}

template <class From, class To>
void AddAll(const From& from, To& to) {
    if constexpr (requires { to.Reserve(from.size()); }) {
        to.Reserve(from.size());
    }
    for (const auto& [key, value] : from) {
        // Add throws on a key that is already there, where Set would quietly replace its value.
        to.Add(key, value);
    }
}

template <class Map>
typename Map::mapped_type ValueOrEmpty(const Map& map, std::string_view key) {
    const auto* value = map.Find(key);
    return value ? *value : typename Map::mapped_type();
}

/// As MergeDictionaryByKey, with `store(held, incoming)` in place of replacing a value that is there, and
/// `keep(key)` giving the key under which a new entry is added. Two versions of a manifest list their bundles and
/// assets in much the same order, so the entry after the last match is tried first: a hashed lookup in a large table is
/// several misses of the processor's cache.
template <class Map, class Store, class Keep>
void MergeInStep(const Map& from, Map& to, Store store, Keep keep) {
    auto next = to.begin();
    for (const auto& [key, value] : from) {
        // With A, B, C coming into A, B, X, C, the first two match in step, while C meets X and is
        // looked up by hash. A key that differs from the next entry's in any way, even in case, is
        // left to FindEntry to decide.
        const auto entry = next != to.end() && next->first == key ? next : to.FindEntry(key);
        if (entry != to.end()) {
            store(entry->second, value);
            next = entry + 1;
        } else {
            to.Add(keep(key), value);
            // Adding may move the entries, so the old position is dropped. Lookups go by hash
            // until a key is found again.
            next = to.end();
        }
    }
}

template <class Map>
void MergeInStep(const Map& from, Map& to) {
    MergeInStep(from, to, [](auto& held, const auto& incoming) { held = incoming; }, std::identity());
}

bool IsCached(const BundleData& bundle) {
    // The form is checked first, as the prefix and the parsed hash are meant for 32 digits. A
    // malformed hash counts as not cached.
    return IsBundleHash(bundle.bundleHash) &&
           Engine::BundleCache::IsVersionCached(HashPrefix(bundle.bundleHash), bundle.bundleHash128());
}

} // namespace

std::shared_ptr<BundleManifest> BundleManifest::Create(Base::Stream& stream) {
    std::optional<Base::Bytes> file;
    Engine::LogExceptions([&] { file = stream.ReadToEnd(); });
    // An empty stream still goes to Read; the optional is unset just when reading the stream
    // threw.
    return file ? Read(*file) : nullptr;
}

std::shared_ptr<BundleManifest> BundleManifest::Create(Base::ByteView buffer) {
    // Read has its own handlers, but they do not cover what is thrown inside one of them, such as
    // a key refused by ReadFromData. This overload logs that and answers null; the others let it
    // through.
    try {
        return Read(buffer);
    } catch (const std::exception& error) {
        LogCaught("", "\r\n");
        Engine::Log::Exception(error);
        return nullptr;
    }
}

std::shared_ptr<BundleManifest> BundleManifest::Create(const Base::Bytes& data) {
    return Read(data);
}

// Going by way of a BundleDatas would copy and index every asset path twice.
std::shared_ptr<BundleManifest> BundleManifest::Read(Base::ByteView file) {
    auto read = std::make_shared<BundleManifest>();
    try {
        ManifestReader reader(file);
        // Comes before the tables are read, so that the content their path keys come from is held
        // by the manifest and outlasts the reader.
        read->m_Paths.Keep(reader.Content());
        reader.Read(read->m_Datas, read->m_Names, read->m_Sprites, read->m_Atlases, read->m_Address);
        return read;
    } catch (const Base::ArgumentException&) {
        // Only the exact tables can tell a repeated key, which is damage, from keys that differ in case.
        return read->ReadFromData(BundleDatas::Deserialize(file).get()) ? read : nullptr;
    } catch (const std::exception& error) {
        Engine::Log::Exception(error);
        return nullptr;
    }
}

std::shared_ptr<BundleManifest> BundleManifest::CreateFromFile(const std::string& manifestPath) {
    // Opened outside any handler, so an exception from opening the file reaches the caller.
    Base::FileStream file(manifestPath, Base::FileMode::Read);
    return Create(file);
}

const std::string& BundleManifest::AddressGroup() {
    return TheAddressGroup();
}

void BundleManifest::SetAddressGroup(std::string group) {
    // Takes effect at once for every manifest, since GetAssetPath reads the group on each call.
    TheAddressGroup() = std::move(group);
}

BundleDataMap BundleManifest::Diff(const BundleManifest* src, const BundleManifest* dst, bool contentOnly) {
    BundleDataMap changed;
    if (!src || !dst) {
        return changed;
    }
    for (const auto& [name, bundle] : dst->m_Datas) {
        const auto old = src->GetBundleData(name);
        // Without contentOnly, a bundle counts only if the old manifest has it in the package; one
        // that is new in dst is then left out. With contentOnly, new and changed bundles both
        // count.
        const bool considered = contentOnly || (old && old->bundleInPack);
        const bool unchanged = old && old->bundleHash128() == bundle->bundleHash128();
        if (considered && !unchanged && !IsCached(*bundle)) {
            // The result shares dst's records and keeps their order.
            changed.Add(name, bundle);
        }
    }
    return changed;
}

bool BundleManifest::ReadFromStream(Base::Stream* stream) {
    return ReadFromData(stream ? BundleDatas::Deserialize(*stream).get() : nullptr);
}

bool BundleManifest::ReadFromData(const BundleDatas* data) {
    // Old contents go even when there is no data, so a failed read leaves the manifest empty.
    Clear();
    if (!data) {
        return false;
    }
    AddAll(data->Datas, m_Datas);
    m_Names.Reserve(data->Names.size());
    for (const auto& [path, name] : data->Names) {
        m_Names.Add(m_Paths.Copy(path), name);
    }
    AddAll(data->Sprites, m_Sprites);
    AddAll(data->Atlases, m_Atlases);
    // The groups are taken over as pointers, so a later Merge into this manifest writes to the
    // same groups that data holds.
    AddAll(data->Address, m_Address);
    return true;
}

void BundleManifest::Clear() {
    m_Datas.Clear();
    m_Names.Clear();
    m_Paths.Clear();
    m_Sprites.Clear();
    m_Atlases.Clear();
    m_Address.Clear();
}

std::shared_ptr<BundleData> BundleManifest::GetBundleData(std::string_view bundleName) const {
    return ValueOrEmpty(m_Datas, bundleName);
}

std::shared_ptr<BundleName> BundleManifest::GetBundleName(std::string_view assetPath) const {
    return ValueOrEmpty(m_Names, assetPath);
}

std::shared_ptr<SpriteInfo> BundleManifest::GetSpriteInfo(std::string_view assetPath) const {
    return ValueOrEmpty(m_Sprites, assetPath);
}

std::string BundleManifest::GetAtlasPath(std::string_view atlasName) const {
    return ValueOrEmpty(m_Atlases, atlasName);
}

std::string BundleManifest::GetAssetPath(std::string_view address) const {
    // The current address group comes first, and an empty path there counts as no match. Next the
    // text is tried as an asset path, which gives the key as the table spells it. Failing both,
    // the text comes back unchanged.
    if (std::string path = m_Address.Get(AddressGroup(), address).value_or(""); !path.empty()) {
        return path;
    }
    const auto entry = m_Names.FindEntry(address);
    return std::string(entry != m_Names.end() ? entry->first : address);
}

void BundleManifest::SetData(std::shared_ptr<BundleData> record) {
    // A copy, so that moving it into the table leaves the record's own bundleName intact. The
    // record must not be null.
    std::string name = record->bundleName;
    m_Datas[std::move(name)] = std::move(record);
}

BundleManifest& BundleManifest::Merge(const BundleManifest* manifest) {
    if (!manifest) {
        return *this;
    }
    MergeInStep(
        manifest->m_Datas, m_Datas,
        [](std::shared_ptr<BundleData>& held, const auto& incoming) {
            if (held && held->bundleInPack) {
                // A bundle from the package stays marked so only while its hash is the same: held
                // in the package with hash X, an incoming Y is marked as not in it. The mark is
                // set on the incoming record itself, which the other manifest also holds. If the
                // held record is not in the package, the incoming mark stands.
                incoming->bundleInPack = held->bundleHash128() == incoming->bundleHash128();
            }
            held = incoming;
        },
        std::identity());
    // A new path is copied into this manifest's own store, so its key does not depend on the other
    // manifest staying alive. A path already known keeps its key and takes the incoming record.
    MergeInStep(
        manifest->m_Names, m_Names, [](auto& held, const auto& incoming) { held = incoming; },
        [&](std::string_view path) { return m_Paths.Copy(path); });
    MergeInStep(manifest->m_Sprites, m_Sprites);
    MergeInStep(manifest->m_Atlases, m_Atlases);
    m_Address.Merge(&manifest->m_Address);
    return *this;
}

} // namespace KVN::ResourceManagement
