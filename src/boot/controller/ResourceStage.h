// The part of the boot that brings the content up to date. Main thread only.
#pragma once

#include "base/async/Task.h"
#include "content/download/RetrieveResult.h"

#include <functional>
#include <string>
#include <string_view>

namespace KVN::Boot {

inline constexpr std::string_view DiskFullTextKey = "LC_ERRCODE_resourcerepairtips_02";
/// The text of a write or read that the device refused for a reason other than room.
inline constexpr std::string_view StorageFailedTextKey = "LC_ERRCODE_resourcerepairtips_03";

/// Has every failed manifest pull reported to analytics, once however often it is called.
void RegisterManifestCallback();
/// Shows its progress on the loading screen, and leaves that there for half a second.
Base::Task<> EngineCacheMigrate();
/// Gives the cache watcher the entrance's switches.
void SetCacheWatcherCollectTag();

/// Chooses a CDN, downloads what changed, applies the code patches and starts streaming. The pre-download that the
/// entrance may name goes on after the task has ended.
Base::Task<> HotResourcesProcess(Base::CancellationToken cancel);

/// The bar is full at nine tenths of the bytes.
void OnAssetsDownloading(float downloaded, float total);
/// Ends when the failed bundle may be tried again: at once, or, when the device refused its copy (no room, an I/O
/// error), once the player says so.
Base::Task<> HandleDownloadException(ResourceManagement::RetrieveResult result);
/// Shows the out-of-space box, and ends when the player asks to try again.
Base::Task<> AwaitFreedSpace();
/// Says why the boot stopped and shows the box for content that could not be had, by its cause: the out-of-space box
/// or the storage box when the device refused the copy (ErrorCode DiskFull or IOException), else the network box.
/// Each box's button calls `retry`.
void TellOfContentFailure(ResourceManagement::ErrorCode cause, const std::string& why, std::function<void()> retry);
/// Tells crash reports which "hotfix" and "patch" versions are on the device.
void LogHotfixResVersion();

} // namespace KVN::Boot
