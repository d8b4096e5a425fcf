/*
 * Packs a table of files into one block of bytes, and reads such a block back without copying the
 * files out. Writing ends with a checksum over everything before it; reading tests the magic and
 * that checksum first, and only then walks the table. The views in the table that is read point
 * into the bytes the archive was given, so they hold only as long as the owner of those bytes
 * keeps them.
 */
#include "platform/engine/assets/BundleArchive.h"

#include "base/Exception.h"
#include "base/codec/Compression.h"
#include "base/io/BinaryReader.h"
#include "base/io/BinaryWriter.h"

#include <fmt/format.h>

#include <limits>

namespace Engine {
namespace {

constexpr std::string_view Magic = "KVNB";
constexpr uint32_t FormatVersion = 1;

void WriteSized(Base::BinaryWriter& writer, Base::ByteView bytes) {
    if (uint64_t{bytes.size()} > std::numeric_limits<uint32_t>::max()) {
        throw Base::ArgumentException("A file in a bundle must be smaller than 4 GB.");
    }
    writer.Write<uint32_t>(static_cast<uint32_t>(bytes.size()));
    writer.WriteBytes(bytes);
}

BundleArchive::FileTable ReadFiles(Base::BinaryReader reader) {
    reader.Skip(Magic.size());
    if (const auto version = reader.Read<uint32_t>(); version != FormatVersion) {
        throw Base::InvalidDataException(fmt::format("Bundle format {} is not supported.", version));
    }
    BundleArchive::FileTable files;
    for (auto count = reader.Read<uint32_t>(); count > 0; --count) {
        const std::string_view path = Base::AsText(reader.ReadBytes(reader.Read<uint32_t>()));
        if (!files.emplace(path, reader.ReadBytes(reader.Read<uint32_t>())).second) {
            throw Base::InvalidDataException(fmt::format("The bundle holds '{}' twice.", path));
        }
    }
    if (!reader.AtEnd()) {
        throw Base::InvalidDataException("The bundle goes on after its last file.");
    }
    return files;
}

} // namespace

uint32_t BundleArchive::Checksum(Base::ByteView body) noexcept {
    // All files that end with their own plain CRC-32 share one CRC-32, so a manifest's could not tell bundles apart.
    constexpr uint32_t OddScrambler = 0x9E3779B1;
    // Multiplying by an odd number modulo 2^32 can be undone, so two bodies share a checksum only
    // if they share a CRC-32.
    return Base::Crc32(body) * OddScrambler;
}

Base::Bytes BundleArchive::Write(const FileTable& files) {
    Base::BinaryWriter writer;
    writer.WriteBytes(Base::AsBytes(Magic));
    writer.Write<uint32_t>(FormatVersion);
    writer.Write<uint32_t>(static_cast<uint32_t>(files.size()));
    // The map is walked in path order, which is why equal tables give equal bytes. One file "a" of
    // 3 bytes makes 12 + 5 + 7 + 4 = 28 bytes.
    for (const auto& [path, bytes] : files) {
        WriteSized(writer, Base::AsBytes(path));
        WriteSized(writer, bytes);
    }
    writer.Write<uint32_t>(Checksum(writer.Data()));
    return writer.Take();
}

BundleArchive::BundleArchive(SharedBytes bytes) : m_Bytes(std::move(bytes)) {
    const Base::ByteView all = m_Bytes.View;
    if (!Base::AsText(all).starts_with(Magic)) {
        throw Base::InvalidDataException("It is not a bundle.");
    }
    // The magic has matched, so there are at least four bytes and the subtraction cannot wrap.
    const Base::ByteView body = all.first(all.size() - sizeof(uint32_t));
    if (Base::BinaryReader(all.subspan(body.size())).Read<uint32_t>() != Checksum(body)) {
        throw Base::InvalidDataException("The bundle is truncated or damaged.");
    }
    try {
        m_Files = ReadFiles(Base::BinaryReader(body));
    } catch (const Base::EndOfStreamException&) {
        throw Base::InvalidDataException("A file of the bundle runs past its end.");
    }
}

std::optional<SharedBytes> BundleArchive::Find(std::string_view path) const {
    const auto found = m_Files.find(path);
    // The result carries the owner along, so it may outlive the archive.
    return found != m_Files.end() ? std::optional(SharedBytes{found->second, m_Bytes.Owner}) : std::nullopt;
}

} // namespace Engine
