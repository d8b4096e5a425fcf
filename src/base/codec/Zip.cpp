#include "base/codec/Zip.h"

#include "base/Exception.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <memory>

#include <zip.h>

namespace Base {
namespace {

using Archive = std::unique_ptr<zip_t, decltype(&zip_discard)>;
using Source = std::unique_ptr<zip_source_t, decltype(&zip_source_free)>;

void Require(bool condition, zip_error_t* error) {
    if (!condition) {
        throw InvalidDataException(std::string("Bad zip archive: ") + zip_error_strerror(error));
    }
}

Source MakeSource(ByteView bytes) {
    Source source(zip_source_buffer_create(bytes.data(), bytes.size(), 0, nullptr), zip_source_free);
    if (!source) {
        throw std::bad_alloc();
    }
    return source;
}

Archive Open(const Source& source, int flags) {
    zip_error_t error;
    zip_error_init(&error);
    const std::unique_ptr<zip_error_t, decltype(&zip_error_fini)> release(&error, zip_error_fini);
    Archive archive(zip_open_from_source(source.get(), flags, &error), zip_discard);
    Require(archive != nullptr, &error);
    zip_source_keep(source.get());
    return archive;
}

// Counts what really comes out, since a stated size can lie; `expected` only saves growing the buffer step by step,
// which copies it each time. The checksum is tested at the end of the data.
template <class Handle, class Read>
Bytes ReadAll(Handle* handle, Read read, zip_error_t* error, size_t maxSize, size_t expected = 0) {
    Bytes bytes;
    bytes.reserve(std::min(expected, maxSize));
    std::array<uint8_t, 16 * 1024> chunk;
    while (const zip_int64_t count = read(handle, chunk.data(), chunk.size())) {
        Require(count > 0, error);
        if (static_cast<size_t>(count) > maxSize - bytes.size()) {
            throw InvalidDataException("The zip archive unpacks to more than is allowed.");
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + count);
    }
    return bytes;
}

// The size that the archive states for an entry, as far as deflating the whole archive could give it.
size_t StatedSize(zip_t* archive, zip_int64_t index, size_t archiveSize) {
    constexpr uint64_t MostInflated = 1032; // Deflate's largest ratio.
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
        return 0;
    }
    return static_cast<size_t>(std::min<uint64_t>(stat.size, archiveSize * MostInflated));
}

// Archives hold local time, so this stores the same date in every zone.
time_t FixedTime() {
    tm noon{.tm_hour = 12, .tm_mday = 1, .tm_year = 100, .tm_isdst = -1};
    return mktime(&noon);
}

void Add(zip_t* archive, const ZipEntry& entry) {
    const Source source = MakeSource(entry.Data);
    const zip_int64_t index = zip_file_add(archive, entry.Name.c_str(), source.get(), ZIP_FL_ENC_UTF_8);
    Require(index >= 0, zip_get_error(archive));
    zip_source_keep(source.get());
    Require(zip_file_set_mtime(archive, index, FixedTime(), 0) == 0, zip_get_error(archive));
}

} // namespace

std::vector<ZipEntry> ReadZip(ByteView bytes, size_t maxTotalSize) {
    if (bytes.empty()) {
        throw InvalidDataException("Bad zip archive: it is empty");
    }
    const Source source = MakeSource(bytes);
    // Each entry's local header must agree with the central directory: a reader that trusts the other record would
    // see other sizes or names, and a kept copy damaged there would otherwise pass for whole.
    const Archive archive = Open(source, ZIP_RDONLY | ZIP_CHECKCONS);
    std::vector<ZipEntry> entries;
    for (zip_int64_t index = 0; index < zip_get_num_entries(archive.get(), 0); ++index) {
        const char* name = zip_get_name(archive.get(), index, 0);
        const std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive.get(), index, 0),
                                                                      zip_fclose);
        Require(name && file, zip_get_error(archive.get()));
        if (!std::string_view(name).ends_with('/')) {
            entries.push_back({name, ReadAll(file.get(), zip_fread, zip_file_get_error(file.get()), maxTotalSize,
                                             StatedSize(archive.get(), index, bytes.size()))});
            maxTotalSize -= entries.back().Data.size();
        }
    }
    return entries;
}

Bytes WriteZip(const std::vector<ZipEntry>& entries) {
    if (entries.empty()) {
        // libzip writes nothing for an empty archive; it is just the closing record.
        return Bytes{'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    }
    const Source source = MakeSource({});
    Archive archive = Open(source, ZIP_TRUNCATE);
    for (const ZipEntry& entry : entries) {
        Add(archive.get(), entry);
    }
    zip_error_t* error = zip_get_error(archive.get());
    Require(zip_close(archive.get()) == 0, error);
    static_cast<void>(archive.release());
    Require(zip_source_open(source.get()) == 0, zip_source_error(source.get()));
    return ReadAll(source.get(), zip_source_read, zip_source_error(source.get()), SIZE_MAX);
}

} // namespace Base
