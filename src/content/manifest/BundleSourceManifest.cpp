/*
 * Keeps a list of sources as a compact binary file and starts the manifest pulls for all of them,
 * for one update type or for one name. Serialize and Read mirror each other: a count, then the
 * fields of each source, with ManifestFile wrapping the whole. The Deserialize overloads differ
 * only in where the bytes come from and share ReadOrLog.
 */
#include "content/manifest/BundleSourceManifest.h"

#include "base/io/BinaryReader.h"
#include "base/io/BinaryWriter.h"
#include "base/io/File.h"
#include "content/ErrorLog.h"
#include "content/manifest/ManifestFile.h"

namespace KVN::ResourceManagement {
namespace {

/// Two empty texts, the type and the flag.
constexpr size_t SmallestSource = 4;

std::shared_ptr<BundleSourceManifest> Read(Base::ByteView file) {
    const Base::Bytes content = ManifestFile::Unwrap(file);
    Base::BinaryReader in(content);
    const size_t count = in.ReadCount(SmallestSource);
    // Empty sources compress to next to nothing, yet each takes a whole record in memory.
    if (count > ManifestFile::MaxContentSize / sizeof(BundleSource)) {
        throw Base::InvalidDataException("The list has too many sources.");
    }
    auto manifest = std::make_shared<BundleSourceManifest>(count);
    for (size_t i = 0; i < count; ++i) {
        BundleSource& source = *manifest->sources.emplace_back(std::make_shared<BundleSource>());
        // The order and widths of these reads must match Serialize; a change to one side alone
        // shifts everything read after it.
        source.name = in.ReadString();
        source.version = in.ReadString();
        source.update_type = static_cast<UpdateType>(in.Read<uint8_t>());
        source.autoLoad = in.Read<bool>();
    }
    return manifest;
}

template <class GetFile>
std::shared_ptr<BundleSourceManifest> ReadOrLog(GetFile getFile) {
    try {
        // getFile runs inside the try, so a file that cannot be read ends as a log entry and null,
        // just as damaged content does.
        return Read(getFile());
    } catch (const std::exception&) {
        LogCaught("Deserialize BundleSourceManifest failed: ", "\n");
        return nullptr;
    }
}

// Takes a copy: a pull that fails at once raises the failure event, whose handlers may change the list.
Base::Task<> PullAll(std::vector<std::shared_ptr<BundleSource>> sources, std::optional<UpdateType> type) {
    std::vector<Base::Task<>> pulls;
    for (const auto& source : sources) {
        // An exact match, not a threshold: asking for UpdateInGame (3) leaves out the sources with
        // UpdateInLogo (2).
        if (!type || source->update_type == *type) {
            // A source already pulled adds a finished task and one being pulled its running task,
            // so repeated calls fetch nothing twice.
            pulls.push_back(source->PullBundleManifest());
        }
    }
    // No cancellation source is shared here, so one failing source does not cancel the pulls of
    // the others.
    return Base::WhenAll(pulls);
}

} // namespace

// The name must match in case too; of several sources with the same name the first wins.
std::shared_ptr<BundleSource> BundleSourceManifest::Get(std::string_view sourceName) const {
    const auto found = std::ranges::find(sources, sourceName, &BundleSource::name);
    return found != sources.end() ? *found : nullptr;
}

Base::Task<> BundleSourceManifest::PullManifest() const {
    return PullAll(sources, std::nullopt);
}

Base::Task<> BundleSourceManifest::PullManifest(UpdateType updateType) const {
    return PullAll(sources, updateType);
}

Base::Task<> BundleSourceManifest::PullManifest(std::string_view sourceName) const {
    const auto source = Get(sourceName);
    // An unknown name is no error: the caller gets an empty task to await.
    return source ? source->PullBundleManifest() : Base::Task<>();
}

void BundleSourceManifest::Serialize(const std::string& path, const BundleSourceManifest& o) {
    // The bytes are complete before the file is touched, so a failure while building them leaves
    // the old list in place.
    Base::File::WriteAtomic(path, Serialize(o));
}

Base::Bytes BundleSourceManifest::Serialize(const BundleSourceManifest& o) {
    Base::BinaryWriter out;
    out.Write<int32_t>(static_cast<int32_t>(o.sources.size()));
    for (const auto& source : o.sources) {
        out.WriteString(source->name);
        out.WriteString(source->version);
        // One byte in the file: a value of 256 would come back as 0.
        out.Write<uint8_t>(static_cast<uint8_t>(source->update_type));
        out.Write<bool>(source->autoLoad);
    }
    return ManifestFile::Wrap(out.Take());
}

std::shared_ptr<BundleSourceManifest> BundleSourceManifest::Deserialize(const std::string& path) {
    return ReadOrLog([&] { return Base::File::ReadBytes(path); });
}

std::shared_ptr<BundleSourceManifest> BundleSourceManifest::Deserialize(Base::Stream& stream) {
    return ReadOrLog([&] { return stream.ReadToEnd(); });
}

std::shared_ptr<BundleSourceManifest> BundleSourceManifest::Deserialize(Base::ByteView file) {
    return ReadOrLog([&] { return file; });
}

} // namespace KVN::ResourceManagement
