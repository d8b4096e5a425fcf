/*
 * Stores asset files and a manifest that says which version each holds. Writes pass through
 * StoreInBackground to Store, and reads that call back go through ReadForMainThread or LoadText to
 * TryRead, on background threads. They share one State: where both locks are needed, Files is
 * taken first and Entries briefly inside it, an order that new code must keep. Initialize has to
 * run before the manifest is saved from memory.
 */
#include "resources/web/WebAssetsCaching.h"
#include "resources/web/WebAsset.h"

#include "base/Immortal.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/io/Path.h"
#include "base/text/Strings.h"
#include "content/ErrorLog.h"
#include "core/threads/ThreadMgr.h"
#include "platform/engine/Application.h"
#include "platform/engine/Guarded.h"
#include "platform/engine/KeptWrites.h"
#include "platform/engine/Log.h"
#include "platform/render/Texture.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace KVN {
namespace {

using Manifest = WebAssetsCachingManifest;
using ResourceManagement::LogCaught;

struct State {
    /// Locked apart from the files, so that a query never waits for the disk.
    Engine::Guarded<Manifest> Entries;
    std::atomic<uint64_t> WritesAsked = 0;

    /// Held across each use of the folder together with its change of the entries. Guards what follows, too.
    std::mutex Files;
    bool Initialized = false;
    /// By file name. Threads take the lock in any order, and an earlier write must not undo a later one.
    std::unordered_map<std::string, uint64_t> LatestWrite;
};

State& GetState() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

std::string ManifestPath() {
    return Base::Path::Combine(WebAssetsCaching::CachingPath(), WebAssetsCaching::ManifestName);
}

/// What was saved last, a save that the disk still refuses among it.
Manifest ReadManifest() {
    Manifest manifest;
    // With no saved file, or when reading it throws, the result is an empty manifest rather than
    // an exception.
    Engine::LogExceptions([&] {
        if (const std::optional<Base::Bytes> saved = Base::KeptFile::Read(ManifestPath())) {
            manifest.Read(*saved);
        }
    });
    return manifest;
}

// Replaces a file in an order that survives a kill: drop the old entry from the saved manifest,
// write the file, then record the new version. The caller must not hold Files.
void Store(const std::string& url, const std::string& version, Base::ByteView bytes, uint64_t writeNumber) {
    State& state = GetState();
    const std::string name = WebAssetsCaching::URLToName(url);
    const std::lock_guard lock(state.Files);
    // If writes 1 and 2 name the same file and 2 gets the lock first, LatestWrite is 2 and write 1
    // returns here. A new name starts at 0, below the first number, 1.
    if (writeNumber < state.LatestWrite[name]) {
        return;
    }
    state.LatestWrite[name] = writeNumber;

    // The saved manifest, which may list more than memory does, stops vouching for the file before the file changes.
    const auto usesFile = [&](const WebAssetCache& entry) { return WebAssetsCaching::URLToName(entry.url) == name; };
    Manifest others = ReadManifest();
    bool replaces = std::erase_if(others.assetCaches, usesFile) != 0;
    if (replaces && !WebAssetsCaching::WriteManifest(others)) {
        // The old file is still untouched at this point, so the entries in memory still describe
        // it.
        throw Base::IOException("The manifest that stops vouching for " + url + " could not be saved yet.");
    }
    Base::Directory::Create(WebAssetsCaching::CachingPath());
    Base::File::WriteAtomic(WebAssetsCaching::GetAssetPath(url), bytes);
    state.Entries.Edit([&](Manifest& manifest) {
        // Memory can list an entry that was never saved, so replacement is checked here as well.
        replaces = replaces || std::ranges::any_of(manifest.assetCaches, usesFile);
        // Another URL with the same file name has just lost its bytes, so its entry goes too.
        std::erase_if(manifest.assetCaches, [&](const auto& entry) { return entry.url != url && usesFile(entry); });
        manifest.WriteCache(url, version);
    });
    // A new file's entry stays in memory until a later save. Before Initialize, memory lacks the
    // saved entries, and writing it out would drop them.
    if (replaces && state.Initialized) {
        WebAssetsCaching::WriteManifest(state.Entries.Read());
    }
}

void StoreInBackground(std::string url, std::string version, Base::Bytes bytes) {
    // Numbered on the calling thread, so the order is that of the requests and not of the threads'
    // start.
    const uint64_t writeNumber = ++GetState().WritesAsked;
    auto store = [url = std::move(url), version = std::move(version), bytes = std::move(bytes), writeNumber] {
        try {
            Store(url, version, bytes, writeNumber);
        } catch (...) {
            LogCaught("[WebAssetsCaching] Failed to write " + url + ": ", "\n");
        }
    };
    ThreadMgr::OpenThread(std::move(store), true);
}

/// Without a version, whatever the file holds. An unreadable file loses its entry.
std::optional<Base::Bytes> TryRead(const std::string& url, const std::optional<std::string>& version = {}) {
    const std::lock_guard lock(GetState().Files);
    // Checked under the same lock as the read, because a write may have replaced the file since
    // the main thread asked.
    if (version && !WebAssetsCaching::IsVersionCached(url, *version)) {
        return std::nullopt;
    }
    try {
        return WebAssetsCaching::LoadFromCache(url);
    } catch (...) {
        LogCaught("[WebAssetsCaching] Failed to read " + url + ": ", "\n");
        GetState().Entries.Edit([&](Manifest& manifest) {
            std::erase_if(manifest.assetCaches, [&](const WebAssetCache& entry) { return entry.url == url; });
        });
        return std::nullopt;
    }
}

/// The callback moves with the bytes, so that what it holds is dropped on the main thread.
void ReadForMainThread(std::string url, std::optional<std::string> version,
                       std::function<void(std::optional<Base::Bytes>)> onLoad) {
    // onLoad is copied, not moved, because it is needed below if no thread opens.
    auto read = [url = std::move(url), version = std::move(version), onLoad]() mutable {
        // TryRead runs on the worker thread, while the capture is being built; the inner body is
        // what runs on the main thread.
        ThreadMgr::RunInMainThread([bytes = TryRead(url, version), onLoad = std::move(onLoad)]() mutable {
            Engine::LogExceptions([&] { onLoad(std::move(bytes)); });
        });
    };
    if (ThreadMgr::OpenThread(std::move(read), true) == 0) {
        onLoad(std::nullopt);
    }
}

} // namespace

std::string WebAssetsCaching::CachingPath() {
    return Engine::Application::PersistentDataPath() + "/WebAssets";
}

std::string WebAssetsCaching::GetAssetPath(std::string_view url) {
    return CachingPath() + "/" + URLToName(url);
}

std::string WebAssetsCaching::URLToName(std::string_view url) {
    // For example, "a/b:c" and "a.b/c" both become "a.b.c".
    return Base::Replace(Base::Replace(url, ":", "."), "/", ".");
}

Base::Routine WebAssetsCaching::Initialize() {
    {
        // The enclosing block ends the lock before the yield, so Files is not held while the
        // routine is suspended.
        State& state = GetState();
        const std::lock_guard lock(state.Files);
        state.Entries.Set(ReadManifest());
        state.Initialized = true;
    }
    co_yield nullptr;
}

bool WebAssetsCaching::IsVersionCached(std::string_view url, std::string_view version) {
    return GetState().Entries.Read([&](const Manifest& manifest) { return manifest.IsVersionCached(url, version); });
}

void WebAssetsCaching::WriteCache(std::string url, std::string version, Base::Bytes bytes) {
    if (url.empty() || version.empty()) {
        D::Error("[WebAssetsCaching] Illegal arguments.");
        return;
    }
    StoreInBackground(std::move(url), std::move(version), std::move(bytes));
}

void WebAssetsCaching::WriteCache(std::string url, std::string version, std::string_view text) {
    StoreInBackground(std::move(url), std::move(version), Base::ToBytes(text));
}

void WebAssetsCaching::LoadVersion(std::string url, std::string version,
                                   std::function<void(std::optional<Base::Bytes>)> onLoad) {
    ReadForMainThread(std::move(url), std::move(version), std::move(onLoad));
}

void WebAssetsCaching::LoadFromCache(std::string url, std::function<void(const Base::Bytes&)> onLoad) {
    // Without a version the manifest is not consulted, so a file that has no entry can be read as
    // well.
    ReadForMainThread(std::move(url), std::nullopt, [onLoad = std::move(onLoad)](std::optional<Base::Bytes> bytes) {
        if (bytes && onLoad) {
            onLoad(*bytes);
        }
    });
}

void WebAssetsCaching::LoadTexture(std::string url, std::function<void(Engine::Ref<Engine::Texture>)> onLoad) {
    LoadFromCache(std::move(url), [onLoad = std::move(onLoad)](const Base::Bytes& bytes) {
        if (onLoad) {
            // Decodes on the main thread. If that throws, ReadForMainThread logs it and onLoad is
            // not called.
            onLoad(Engine::Texture::Decode(bytes, WebAssetTexture::MaxPixels));
        }
    });
}

void WebAssetsCaching::LoadText(std::string url, std::function<void(const std::string&)> onLoad) {
    auto read = [url = std::move(url), onLoad = std::move(onLoad)] {
        if (const auto bytes = TryRead(url); bytes && onLoad) {
            onLoad(Base::DecodeText(*bytes));
        }
    };
    ThreadMgr::OpenThread(std::move(read), true);
}

Base::Bytes WebAssetsCaching::LoadFromCache(std::string_view url) {
    // Takes no lock: TryRead calls this with Files held, and locking a std::mutex twice on one
    // thread is undefined.
    return Base::File::ReadBytes(GetAssetPath(url));
}

void WebAssetsCaching::SaveManifest() {
    State& state = GetState();
    const std::lock_guard lock(state.Files);
    if (state.Initialized) {
        WriteManifest(state.Entries.Read());
    }
}

bool WebAssetsCaching::WriteManifest(const WebAssetsCachingManifest& manifest) {
    std::string why;
    // Store and SaveManifest call this with Files held. Store gives up on false before it touches
    // the asset's file; after that the result is ignored, as the held save is tried again.
    if (Engine::KeptWrites::WriteOrHold(ManifestPath(), manifest.Write(), &why)) {
        return true;
    }
    Engine::Log::Warning("[WebAssetsCaching] The manifest cannot be saved yet, and is tried again: " + why);
    return false;
}

void WebAssetsCaching::ClearCache(int32_t /*expiration*/) {
    const std::lock_guard lock(GetState().Files);
    // The entries are emptied first, so no query finds a version whose file is being deleted.
    // Files without an entry remain.
    const Manifest cleared = GetState().Entries.Set(Manifest());
    for (const WebAssetCache& entry : cleared.assetCaches) {
        if (const std::string path = GetAssetPath(entry.url); Base::File::Exists(path)) {
            Base::File::Delete(path);
        }
    }
}

void WebAssetsCaching::ClearCache() {
    const std::lock_guard lock(GetState().Files);
    GetState().Entries.Set(Manifest());
    // The manifest lies in this folder and is deleted with it.
    if (Base::Directory::Delete(CachingPath())) {
        Base::Directory::Create(CachingPath());
    }
}

} // namespace KVN
