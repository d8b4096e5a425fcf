/*
 * Frames the input as a bundle archive, opens it, and aborts unless writing its files back gives
 * the same number of bytes.
 */
#include "base/Exception.h"
#include "base/io/BinaryWriter.h"
#include "platform/engine/assets/BundleArchive.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Framed and summed here, or no input would get past the checksum.
    Base::BinaryWriter writer;
    writer.WriteBytes(Base::AsBytes("KVNB"));
    writer.WriteBytes({data, size});
    // The sum covers the tag and the input, as it is computed before being appended itself.
    writer.Write<uint32_t>(Engine::BundleArchive::Checksum(writer.Data()));
    try {
        const Engine::BundleArchive archive({.View = writer.Data()});
        if (Engine::BundleArchive::Write(archive.Files()).size() != writer.Length()) {
            std::abort();
        }
    } catch (const Base::InvalidDataException&) {
    }
    return 0;
}
