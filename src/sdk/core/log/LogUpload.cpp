// LogUtil's upload of day files on the server's request.
#include "base/io/File.h"
#include "base/io/Stream.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "platform/engine/web/WebRequest.h"
#include "sdk/core/http/WebAddress.h"
#include "sdk/core/log/LogCache.h"
#include "sdk/core/log/LogUtil.h"

#include <algorithm>

namespace NYX {
namespace {

constexpr std::chrono::minutes UploadTimeout{10};

std::shared_ptr<Engine::WebRequest> CreatePut(const std::string& url, const std::string& filePath) {
    const auto file = std::make_shared<Base::FileStream>(filePath, Base::FileMode::Read);
    if (file->Length() > INT32_MAX) {
        throw Base::OverflowException("The file is too large to upload.");
    }
    return Engine::WebRequest::Create({.Url = RequireWebAddress(url),
                                       .Method = "PUT",
                                       // None is sent: the address's signature may cover the content type.
                                       .Headers = {{"Content-Type", ""}},
                                       .Upload = [file](std::span<uint8_t> buffer) { return file->Read(buffer); },
                                       .UploadLength = static_cast<uint64_t>(file->Length()),
                                       .Timeout = UploadTimeout});
}

} // namespace

Base::Task<> LogUtil::UploadLogCache(std::vector<UploadLogCacheData> uploadData) {
    try {
        for (const UploadLogCacheData& data : uploadData) {
            co_await UploadLogCache(data);
        }
    } catch (const std::exception&) {
        NYX_LOG("上传本地缓存日志文件发生异常。");
    }
}

Base::Task<> LogUtil::UploadLogCache(UploadLogCacheData data) {
    LogCache& cache = LogCache::Instance();
    if (cache.GetIsUploaded(data.ID)) {
        NYX_LOG("上传本地缓存日志已上传，不需要重复上传。id:" + data.ID + ",date:" + data.Date);
        co_return;
    }
    const Base::DateTime day = LogCache::ParseDay(data.Date);
    if ((Base::DateTime::UtcNow() - day).Ticks() < Base::TimeSpan::TicksPerDay) {
        co_await cache.Flush();
    }
    // Always afresh: what an earlier attempt left may be stale or half written.
    const std::string compressed = co_await cache.CompressLog(cache.GetCachePath(day));
    if (!compressed.empty() && co_await UploadToOssAsync(data.UploadURL.value_or(""), compressed)) {
        cache.TagUploadTask(data.ID);
        cache.DeleteCacheLog(day);
    }
}

Base::Task<bool> LogUtil::UploadToOssAsync(std::string url, std::string filePath) {
    if (Base::IsBlank(url)) {
        NYX_LOG("UploadToOss...file to oss url invalid, return");
        co_return false;
    }
    try {
        const auto request = CreatePut(url, filePath);
        co_await request->Send();
        if (!request->Succeeded() || request->ResponseCode() / 100 != 2) {
            throw Base::IOException(Base::Format("{0} (status {1})", request->Error(), request->ResponseCode()));
        }
        NYX_LOG("本地缓存日志上传结果, {0}", true);
        co_return true;
    } catch (const std::exception& error) {
        NYX_LOG("UploadToOssAsync() cause exception, e = {0}", Base::Describe(error));
    }
    co_return false;
}

} // namespace NYX
