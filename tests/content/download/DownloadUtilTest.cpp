/*
 * Checks the helpers beneath a download: the cache path of a remote url, the figures shown while
 * it runs, the error code and retry verdict drawn from an exception, and file digests. Each test
 * compares fixed inputs with fixed results and needs nothing from the others. The size and digest
 * checks read real files, which the tests write first.
 */
#include "content/download/DownloadUtil.h"

#include "base/Exception.h"
#include "base/io/File.h"
#include "content/cache/EngineCacheMgr.h"
#include "content/download/Crc32.h"
#include "content/download/HashHelper.h"
#include "content/download/RetrieveResult.h"
#include "support/content/ContentTest.h"

#include <cerrno>
#include <stdexcept>

namespace {

using namespace KVN::ResourceManagement;
using namespace ::testing;

class DownloadBasics : public Testing::ContentTest {};

TEST_F(DownloadBasics, OnlyRemoteUrlsHaveACacheEntry) {
    EngineCacheMgr::Init(1);
    const std::string hash(32, 'a');
    const std::string file = EngineCacheMgr::GetCachePath(0) + "/aa/" + hash + "/__data";
    EXPECT_EQ(DownloadUtil::GetCacheFilePath("https://x", hash), file);
    EXPECT_EQ(DownloadUtil::GetCacheFilePathUnsafe("https://x", hash)->ToString(), file);
    // The scheme is matched in its exact case, so capitals make this a path that is not remote.
    // GetCacheFilePath then hands the input back, while the Unsafe variant yields an empty string.
    EXPECT_EQ(DownloadUtil::GetCacheFilePath("HTTP://x", hash), "HTTP://x");
    EXPECT_EQ(DownloadUtil::GetCacheFilePathUnsafe("/x", hash)->ToString(), "");
    EXPECT_EQ(DownloadUtil::MakeInfoFileText(), "-1\n171845280\n1\n__data\n");

    // With neither file there the size is 0. A partial "_tmp" counts for its 2 bytes until the
    // finished file exists, which then counts alone: 5, not 7.
    EXPECT_EQ(DownloadUtil::GetDownloadedSize(file), 0);
    WriteFile(file + "_tmp", "12");
    EXPECT_EQ(DownloadUtil::GetDownloadedSize(file), 2);
    WriteFile(file, "12345");
    EXPECT_EQ(DownloadUtil::GetDownloadedSize(file), 5);
}

TEST_F(DownloadBasics, ProgressSpeedAndSizeAreFitToShow) {
    // The arguments act as start, current and end. 125 between 100 and 200 gives 25/100 = 0.25,
    // values outside the range are clamped to 0 or 1, and an empty range counts as done instead of
    // dividing by zero.
    EXPECT_EQ(DownloadUtil::GetProgress(0, 5, 0), 1);
    EXPECT_EQ(DownloadUtil::GetProgress(100, 40, 200), 0);
    EXPECT_EQ(DownloadUtil::GetProgress(100, 125, 200), 0.25f);
    EXPECT_EQ(DownloadUtil::GetProgress(100, 250, 200), 1);
    // 1000/1024 is 0.976, which is cut to two decimals, not rounded up to 0.98. An infinite speed
    // shows as 0.
    EXPECT_EQ(DownloadUtil::RoundSpeedInKbs(1000), 0.97f);
    EXPECT_EQ(DownloadUtil::RoundSpeedInKbs(std::numeric_limits<float>::infinity()), 0);

    const auto rounded = [](float bytes, int digits) {
        std::pair<float, std::string> size;
        DownloadUtil::RoundSize(bytes, digits, size.first, size.second);
        return size;
    };
    // The unit changes at 1024, so 1023 stays in bytes. 1280/1024 = 1.25 rounds up to 1.3, and
    // 2^51 bytes stay at 2048 TB because TB is the last unit.
    EXPECT_THAT(rounded(1023, 2), Pair(1023, "B"));
    EXPECT_THAT(rounded(1280, 1), Pair(1.3f, "KB"));
    EXPECT_THAT(rounded(0x1p51f, 0), Pair(2048, "TB"));
}

TEST_F(DownloadBasics, NoExceptionMapsToSuccess) {
    const auto codeOf = [](auto error) { return HResult::ToErrorCode(std::make_exception_ptr(error)); };
    EXPECT_EQ(codeOf(Base::IOException("", Base::ResultCode::DiskFull)), ErrorCode::DiskFull);
    EXPECT_EQ(codeOf(Base::IOException("")), ErrorCode::Unknown);
    EXPECT_EQ(codeOf(Base::Exception("", 0)), ErrorCode::Unknown);
    EXPECT_EQ(codeOf(std::runtime_error("")), ErrorCode::Unknown);
}

// A refusal that may pass (no room, an I/O error) is told apart from one that every later try meets alike: rights, a
// read-only file system, a folder or file in the way, a missing folder, a bad argument, a file cut short.
TEST_F(DownloadBasics, OnlyARefusalForWantOfRoomOrAnIOErrorMayPass) {
    // The lambda returns only from its catch block, so ThrowFileError has to throw for each errno
    // passed in.
    const auto fileError = [](int error) {
        try {
            Base::ThrowFileError(error, "/data/x");
        } catch (...) {
            return std::current_exception();
        }
    };
    const struct {
        const char* Name;
        std::exception_ptr Error;
        ErrorCode Cause;
        bool MayPass;
    } cases[] = {
        {"ENOSPC", fileError(ENOSPC), ErrorCode::DiskFull, true},
        {"EIO", fileError(EIO), ErrorCode::IOException, true},
        {"EACCES", fileError(EACCES), ErrorCode::IOException, false},
        {"EROFS", fileError(EROFS), ErrorCode::IOException, false},
        {"EISDIR", fileError(EISDIR), ErrorCode::IOException, false},
        {"ENOTDIR", fileError(ENOTDIR), ErrorCode::IOException, false},
        {"ENOENT", fileError(ENOENT), ErrorCode::IOException, false},
        {"cut short", std::make_exception_ptr(Base::EndOfStreamException()), ErrorCode::Unknown, false},
        {"a bad argument", std::make_exception_ptr(Base::ArgumentException("no place")), ErrorCode::Unknown, false},
        {"not ours", std::make_exception_ptr(std::runtime_error("")), ErrorCode::Unknown, false},
    };
    for (const auto& [name, error, cause, mayPass] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(HResult::CauseOf(error), cause);
        // As an extraction reports it: every failure is the device's.
        const RetrieveResult refused{"x.ab", "", cause == ErrorCode::DiskFull ? cause : ErrorCode::IOException,
                                     HResult::RefusalCodeOf(error)};
        EXPECT_EQ(refused.RefusalMayPass(), mayPass);
    }
    // A failure without a refusal code, such as a server's 503, does not count as a refusal that
    // may pass, and neither does success.
    EXPECT_FALSE((RetrieveResult{"x.ab", "HTTP/1.1 503", ErrorCode::Unknown}.RefusalMayPass()));
    EXPECT_FALSE(RetrieveResult::success.RefusalMayPass());
}

TEST_F(DownloadBasics, DigestsMatchTheirCheckValues) {
    const std::string file = Testing::ScratchDir() / "digits";
    WriteFile(file, "123456789");
    EXPECT_EQ(HashHelper::GetCRC32(file), 0xCBF43926);
    EXPECT_EQ(HashHelper::GetMD5(file), "25f9e794323b453885f5181f1b624d0b");
    EXPECT_EQ(HashHelper::GetSHA1(file), "f7c3bc1d808e04732adf679965ccc34ca7ae3441");
    // Feeding the digits in two pieces must equal hashing them at once. Finish gives the bytes
    // with the highest first.
    EXPECT_THAT(Crc32().Update(Base::AsBytes("1234")).Update(Base::AsBytes("56789")).Finish(),
                ElementsAre(0xCB, 0xF4, 0x39, 0x26));
    EXPECT_EQ(Crc32(0x82F63B78).Update(Base::AsBytes("123456789")).Value(), 0xE3069283);

    // A missing file gives an empty digest and one logged error, not an exception.
    EXPECT_EQ(HashHelper::GetMD5("/none"), "");
    EXPECT_THAT(Errors(), ElementsAre("Failed to calculate md5, file not found: \"/none\""));
}

} // namespace
