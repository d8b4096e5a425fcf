/*
 * Copies the text assets of a fixed table of bundles into plain files, and repeats this only for
 * bundles whose hash has changed or whose files are missing. ExtractAsync compares the recorded
 * hashes with the current ones; ExtractAssets then runs two halves side by side, FeedWriter
 * loading streams and a thread-pool task writing them. Streams go out through one queue and come
 * back through another for release. The hashes are saved last, once both halves have succeeded, so
 * a failed run leaves the old record in place. LoadTextStream and IsExtracted share a set of paths
 * already found on disk.
 */
#include "resources/extract/BundleTextAssetExtractor.h"

#include "base/Immortal.h"
#include "base/ScopeExit.h"
#include "base/async/BlockingQueue.h"
#include "base/io/BinaryReader.h"
#include "base/io/BinaryWriter.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "core/log/D.h"
#include "platform/engine/KeptWrites.h"
#include "platform/engine/Time.h"
#include "platform/engine/Waits.h"
#include "resources/bundles/BundleManager.h"
#include "resources/extract/ExtractedFile.h"
#include "resources/facade/ResourceMgr.h"

#include <algorithm>
#include <unordered_set>

namespace KVN::ResourceManagement {
namespace {

using Extractor = BundleTextAssetExtractor;
using Progress = std::function<void(float)>;

// BundleName is the key by which GetExtractingAssets finds a row. Extension is compared with the
// end of the asset path as it stands, with no dot added: "bytes" takes "a/b.bytes".
struct Pattern {
    std::string_view BundleName;
    std::string_view Extension;
};

constexpr Pattern Patterns[] = {
    {"config.ab", "bytes"},
    {"localization.ab", ""},
    {"audio.multilingualsoundbankdics.bytes.ab", ""},
    {"audio.soundbankevents.bytes.ab", ""},
    {"audio.dependencebank.bytes.ab", ""},
};

struct WritingFile {
    std::string name;
    ResourceMgr::TextStream stream;
};

/// Closing a stream releases an asset, so the writer hands each back to the main thread.
struct WriterQueues {
    // Filled by FeedWriter and drained by WriteFiles, whose loop can end only after this queue is
    // closed.
    Base::BlockingQueue<WritingFile> Pending;
    // Also receives the files that failed to be written, since their streams need releasing just
    // the same.
    Base::BlockingQueue<WritingFile> Finished;
};

bool s_Enable = false;

// Holds only paths that were found on disk; a miss is not remembered. There is no lock, so it
// belongs to the main thread.
std::unordered_set<std::string>& KnownExtracted() {
    static Base::Immortal<std::unordered_set<std::string>> s_AssetPaths;
    return *s_AssetPaths;
}

bool HasFile(const std::string& assetPath) {
    return Base::File::Exists(Extractor::AssetPathToExtractedFilePath(assetPath));
}

std::string CurrentHash(std::string_view bundleName) {
    return BundleManager::GetHash128(bundleName).ToString();
}

BundleHashes CurrentHashes() {
    BundleHashes current;
    for (const Pattern& pattern : Patterns) {
        // The whole table is noted, not just the bundles about to be extracted, because SaveHashes
        // replaces the full record.
        current.hashes.push_back({std::string(pattern.BundleName), CurrentHash(pattern.BundleName)});
    }
    return current;
}

// The layout is an int32 count, then the name and the hash of each record, which is the order
// ReadBundleHashes relies on.
void SaveHashes(const BundleHashes& records) {
    Base::BinaryWriter writer;
    writer.Write<int32_t>(static_cast<int32_t>(records.hashes.size()));
    for (const BundleHash& record : records.hashes) {
        writer.WriteString(record.name);
        writer.WriteString(record.hash);
    }
    // Without them the next start would extract every file again: a write that the disk refuses is held and tried
    // again until it lands, and read meanwhile in the file's stead.
    std::string why;
    if (!Engine::KeptWrites::WriteOrHold(Extractor::BundleHashesFile(), writer.Data(), &why)) {
        D::Error("Failed to write bundle hashes, held until it can be: {0}", why);
    }
}

// The first loop judges the bundles that have a record, the second adds those of the table that
// have none. With no records at all, the answer is the whole table.
std::vector<std::string> OutOfDateBundles(const BundleHashes& recorded) {
    std::vector<std::string> bundles;
    for (const BundleHash& record : recorded.hashes) {
        std::vector<std::string> assets;
        Extractor::GetExtractingAssets(record.name, assets);
        // The hash is compared first, so the disk is searched for the files only when the version
        // still matches.
        if (record.hash != CurrentHash(record.name) || !std::ranges::all_of(assets, HasFile)) {
            bundles.push_back(record.name);
        }
    }
    for (const Pattern& pattern : Patterns) {
        if (!recorded.Contains(pattern.BundleName)) {
            bundles.emplace_back(pattern.BundleName);
        }
    }
    return bundles;
}

/// Writes all that it can, then throws the first failure.
void WriteFiles(WriterQueues& queues) {
    std::exception_ptr failure;
    while (auto file = queues.Pending.Pop()) {
        try {
            const std::string path = Extractor::AssetPathToExtractedFilePath(file->name);
            KVN_LOG("Write file: {0}", path);
            ExtractedFile::Write(path, file->stream->View());
        } catch (const std::exception& error) {
            D::Error("Failed to write file: {0}", error.what());
            failure = failure ? failure : std::current_exception();
        }
        // Reached after a failed write too. The move has to follow the write, which reads through
        // a view of this very stream.
        queues.Finished.Push(std::move(*file));
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

/// Of the two halves of an extraction, loading is half 0 and writing is half 1.
void Report(const Progress& onProgress, int half, size_t done, size_t total) {
    if (onProgress) {
        // With 4 assets, the first one loaded gives (0 + 0.25) * 0.5 = 0.125, and the first one
        // taken by the writer (1 + 0.25) * 0.5 = 0.625. The total is not 0, as ExtractAsync starts
        // no extraction for an empty list.
        onProgress((static_cast<float>(half) + static_cast<float>(done) / static_cast<float>(total)) * 0.5f);
    }
}

Base::Task<> FeedWriter(std::vector<std::string> assets, std::shared_ptr<WriterQueues> queues, Base::Task<> writing,
                        Progress onProgress) {
    // Covers the throw below as well: were the queue left open, the writer would wait for more
    // files, and ExtractAssets, which waits for both tasks, would never go on.
    const Base::ScopeExit letWriterEnd([&queues] { queues->Pending.Close(); });
    int64_t sliceStart = Engine::Time::RealMilliseconds();
    for (size_t i = 0; i < assets.size(); ++i) {
        auto stream = ResourceMgr::LoadTextUnmanagedStream(assets[i]);
        if (!stream) {
            throw Base::InvalidOperationException("The text asset to extract cannot be loaded: " + assets[i]);
        }
        queues->Pending.Push({assets[i], std::move(stream)});
        Report(onProgress, 0, i + 1, assets.size());
        // Tested after each load, so a slice holds at least one asset, and a slow asset can run
        // past the limit.
        if (Engine::Time::RealMilliseconds() - sliceStart >= Extractor::AssetLoadingTimePerFrame) {
            co_await Engine::EndOfFrame();
            // Releases the streams that the writer has finished with, on the main thread, instead
            // of holding them all until the end.
            queues->Finished.Clear();
            sliceStart = Engine::Time::RealMilliseconds();
        }
    }
    queues->Pending.Close();
    // The last file may still be in the writer's hands when the queue is empty; ExtractAssets
    // waits for that. The second test is for a writer that ended early, whose queue would never
    // drain.
    while (queues->Pending.Count() != 0 && !writing.IsCompleted()) {
        co_await Engine::EndOfFrame();
        queues->Finished.Clear();
        Report(onProgress, 1, assets.size() - queues->Pending.Count(), assets.size());
    }
}

Base::Task<> ExtractAssets(std::vector<std::string> assets, Progress onProgress) {
    // Noted first: a manifest merged meanwhile must not vouch for files of the version before it.
    const BundleHashes versions = CurrentHashes();
    Base::Directory::Create(Extractor::TargetDirectory());
    const auto queues = std::make_shared<WriterQueues>();
    const Base::Task<> writing = Base::RunOnThreadPool([queues] { WriteFiles(*queues); });
    const Base::Task<> feeding = FeedWriter(std::move(assets), queues, writing, onProgress);
    // Waits for both halves whatever their outcome, so that neither still uses the queues when
    // they are cleared.
    co_await Engine::WaitUntil([writing, feeding] { return writing.IsCompleted() && feeding.IsCompleted(); });
    // A writer that has died leaves streams unwritten.
    queues->Pending.Clear();
    queues->Finished.Clear();
    // A failed load is reported ahead of a failed write, and either one leaves here before the
    // hashes are saved.
    feeding.Result();
    writing.Result();
    co_await Base::RunOnThreadPool([versions] { SaveHashes(versions); });
    if (onProgress) {
        onProgress(1);
    }
}

} // namespace

bool BundleHashes::Contains(std::string_view bundleName) const {
    return std::ranges::find(hashes, bundleName, &BundleHash::name) != hashes.end();
}

bool BundleTextAssetExtractor::Enable() noexcept {
    return s_Enable;
}

void BundleTextAssetExtractor::SetEnable(bool enable) noexcept {
    s_Enable = enable;
}

Base::Task<> BundleTextAssetExtractor::ExtractAsync(Progress onProgress) {
    BundleHashes recorded;
    if (Base::Directory::Exists(TargetDirectory())) {
        recorded = co_await Base::RunOnThreadPool(&ReadBundleHashes);
    }
    std::vector<std::string> assets;
    GetExtractingAssets(OutOfDateBundles(recorded), assets);
    // When nothing is to be extracted, the call ends without reporting any progress.
    if (!assets.empty()) {
        co_await ExtractAssets(std::move(assets), std::move(onProgress));
    }
}

std::unique_ptr<Base::FileStream> BundleTextAssetExtractor::LoadTextStream(const std::string& assetPath) {
    if (!s_Enable) {
        return std::make_unique<Base::FileStream>(assetPath, Base::FileMode::Read);
    }
    // Asks the disk even for a known path, and does so before opening, because OpenOrCreate could
    // otherwise make an empty file where one is missing.
    if (!HasFile(assetPath)) {
        throw Base::FileNotFoundException(assetPath + " not found in extracted files");
    }
    KnownExtracted().insert(assetPath);
    return std::make_unique<Base::FileStream>(AssetPathToExtractedFilePath(assetPath), Base::FileMode::OpenOrCreate);
}

bool BundleTextAssetExtractor::IsExtracted(const std::string& assetPath) {
    // A path once found is answered from memory until ClearExtractedFiles; one that was not found
    // is looked up again at each call.
    if (!KnownExtracted().contains(assetPath) && !HasFile(assetPath)) {
        return false;
    }
    KnownExtracted().insert(assetPath);
    return true;
}

void BundleTextAssetExtractor::ClearExtractedFiles() {
    // The set must go with the files, or IsExtracted would still answer true for them.
    KnownExtracted().clear();
    Base::Directory::Delete(TargetDirectory());
}

std::string BundleTextAssetExtractor::AssetPathToExtractedFilePath(std::string_view assetPath) {
    // The separators become dots to keep the folder flat: "Assets/Config/A.bytes" ends up as
    // "assets.config.a.bytes". Paths that differ only in case therefore share one file.
    return TargetDirectory() + "/" + Base::Replace(Base::ToLower(assetPath), "/", ".");
}

std::string BundleTextAssetExtractor::TargetDirectory() {
    return ResourceMgr::ExtractDirectory();
}

std::string BundleTextAssetExtractor::BundleHashesFile() {
    return TargetDirectory() + "/BundleHashes";
}

BundleHashes BundleTextAssetExtractor::ReadBundleHashes() {
    BundleHashes records;
    try {
        const Base::Bytes bytes = Base::KeptFile::Read(BundleHashesFile()).value_or(Base::Bytes());
        Base::BinaryReader reader(bytes);
        for (size_t left = reader.ReadCount(); left > 0; --left) {
            // Braces evaluate their elements from left to right, so the name is read before the
            // hash. If either read throws, nothing is appended and the whole records before it are
            // kept.
            records.hashes.push_back({reader.ReadString(), reader.ReadString()});
        }
    } catch (const std::exception& error) {
        D::Error("Failed to read bundle hashes: {0}", error.what());
    }
    return records;
}

// Records the current hashes without looking at the files. ExtractAssets saves the hashes it noted
// before loading instead.
void BundleTextAssetExtractor::WriteBundleHashes() {
    SaveHashes(CurrentHashes());
}

void BundleTextAssetExtractor::GetExtractingAssets(std::string_view bundleName, std::string_view extension,
                                                   std::vector<std::string>& assets) {
    BundleManager::GetBundleAssets(bundleName, assets,
                                   [extension](const std::string& path) { return path.ends_with(extension); });
}

void BundleTextAssetExtractor::GetExtractingAssets(std::string_view bundleName, std::vector<std::string>& assets) {
    // A name outside the table appends nothing, so a recorded bundle that has left the table
    // causes no extraction.
    if (const auto* found = std::ranges::find(Patterns, bundleName, &Pattern::BundleName);
        found != std::end(Patterns)) {
        GetExtractingAssets(bundleName, found->Extension, assets);
    }
}

void BundleTextAssetExtractor::GetExtractingAssets(const std::vector<std::string>& bundles,
                                                   std::vector<std::string>& assets) {
    for (const std::string& bundleName : bundles) {
        GetExtractingAssets(bundleName, assets);
    }
}

void BundleTextAssetExtractor::GetExtractingAssets(std::vector<std::string>& assets) {
    for (const Pattern& pattern : Patterns) {
        GetExtractingAssets(pattern.BundleName, pattern.Extension, assets);
    }
}

} // namespace KVN::ResourceManagement
