/*
 * Reads a file to its end and reduces it to a digest, after checking that it exists. MD5 and SHA-1
 * share one path that gives hex text, while CRC-32 runs its own block loop and gives a number.
 */
#include "content/download/HashHelper.h"

#include "base/codec/Encoding.h"
#include "base/crypto/Digest.h"
#include "base/io/File.h"
#include "base/io/Stream.h"
#include "content/download/Crc32.h"
#include "core/log/D.h"

namespace KVN::ResourceManagement {
namespace {

constexpr size_t BlockSize = 64 * 1024;

bool ExistsOrLog(const std::string& fileName, std::string_view digestName) {
    if (Base::File::Exists(fileName)) {
        return true;
    }
    D::Error("Failed to calculate {0}, file not found: \"{1}\"", digestName, fileName);
    return false;
}

std::string DigestOf(const std::string& fileName, Base::DigestKind kind) {
    Base::FileStream file(fileName, Base::FileMode::Read);
    return Base::ToHex(Base::Digest(kind).Update(file).Finish());
}

} // namespace

std::string HashHelper::GetMD5(const std::string& fileName) {
    return ExistsOrLog(fileName, "md5") ? DigestOf(fileName, Base::DigestKind::Md5) : std::string();
}

std::string HashHelper::GetSHA1(const std::string& fileName) {
    return ExistsOrLog(fileName, "SHA1") ? DigestOf(fileName, Base::DigestKind::Sha1) : std::string();
}

uint32_t HashHelper::GetCRC32(const std::string& fileName) {
    if (!ExistsOrLog(fileName, "crc32")) {
        // A 0 does not prove that the file is missing, since the CRC-32 of an empty file is 0 too.
        return 0;
    }
    Base::FileStream file(fileName, Base::FileMode::Read);
    Base::Bytes block(BlockSize);
    Crc32 crc;
    // A read of 0 bytes ends the loop. The last block is seldom full, so only the `count` bytes
    // just read are fed in.
    while (const size_t count = file.Read(block)) {
        crc.Update({block.data(), count});
    }
    return crc.Value();
}

} // namespace KVN::ResourceManagement
