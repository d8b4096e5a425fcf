#pragma once

#include "base/Bytes.h"
#include "sdk/core/TextMap.h"
#include "sdk/core/storage/ObjectFile.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace NYX {

/// A paid purchase that waits for the pay service's confirmation: text keys in the order they were added, among them
/// "order_id".
using PaymentRecord = TextMap;
using PaymentRecords = std::vector<PaymentRecord>;

/// The one reader and writer of the payment files: the order list and the caches of paid purchases. Any thread.
///
/// Each file has its lock, and each change is a read-modify-write under it, so that changes from the main thread and
/// from store or request callbacks never lose one another. The file's content is kept in memory from its first read;
/// a change takes effect there at once and reaches the disk on the thread pool, never on the caller's thread, through
/// a temporary file renamed over the old one and synced with its folder, so that a crash leaves the old file or the
/// new, never a part. A folder found in a file's place is set aside as damaged and the file written all the same, and a
/// file whose owner lost the right to read it is given it back. Writes of one file run one at a time, the newest last;
/// a cache's records are encoded there too, as they stand when its write begins, under the file's lock. A write that
/// fails (a full disk) is kept and tried again every two seconds, and at each payment heartbeat, until it lands or a
/// newer change replaces it. Each cache has a last good copy beside it ("<path>.last"), written in the same form with a
/// checksum after it just before the cache itself: a purchase that the store has consumed has no other trace on the
/// device. A copy whose checksum matches is read in the cache's stead (after a crash between the two writes it is the
/// newer); one without a checksum that matches only when the cache is missing or cannot be decoded, since a damage
/// within a text still decodes. Nothing else may write these files.
class PayFiles {
public:
    /// A change: edits the content and answers whether to write it. An absent content is a file that is missing, or
    /// whose content cannot be read. One that answers false or throws leaves the content as it was. It runs under the
    /// file's lock, so it must not touch the same file through PayFiles, nor wait for writes (Flush).
    using RecordsChange = std::function<bool(std::optional<PaymentRecords>& records)>;
    using TextChange = std::function<bool(std::optional<std::string>& text)>;

    /// A cache's records, or those of its last good copy as told above. Nothing when each of the two is missing, cannot
    /// be decoded (which is logged as a warning) or holds something other than a list of text maps. A failure to read
    /// the disk throws IOException.
    [[nodiscard]] static std::optional<PaymentRecords> ReadRecords(const std::string& path);
    static void UpdateRecords(const std::string& path, const RecordsChange& change);

    enum class Removal { NoRecords, NotFound, Removed };
    /// Removes the first record whose "order_id" is `orderId`, as a store's channel does once the purchase is
    /// consumed; NoRecords for a cache that is missing, unreadable or empty.
    static Removal RemoveRecord(const std::string& path, const std::string& orderId);

    /// A text file's content, nothing when it is missing. A failure to read the disk throws IOException.
    [[nodiscard]] static std::optional<std::string> ReadText(const std::string& path);
    /// `label` starts the warning that a failed write leaves.
    static void UpdateText(const std::string& path, const TextChange& change, std::string label);

    /// Runs `done` once every change made so far to the file is on disk: at once when it already is, else on the
    /// writer's thread. After a failed write it waits for the next write that succeeds.
    static void WhenWritten(const std::string& path, std::function<void()> done);
    /// As WhenWritten, but also once the write that holds those changes has failed: `done` hears whether they are on
    /// disk. For one who must go on either way, and only after the disk had its chance.
    static void WhenTried(const std::string& path, std::function<void(bool written)> done);

    /// Tries again at once each write that failed, on the thread pool. The payment heartbeats call it.
    static void RetryFailedWrites();

    /// Blocks until what has been changed so far has been tried once more: writes that failed before are tried again,
    /// and stay pending if they fail again.
    static void Flush();

    /// The stored form of a cache: "NYX1", an empty class name, and the list as a tree of typed values, the form of
    /// CommonUtil::SerializeObject.
    [[nodiscard]] static Base::Bytes EncodeRecords(const PaymentRecords& records);
    /// Nothing for a value of another shape; InvalidDataException or EndOfStreamException for what is no such tree.
    [[nodiscard]] static std::optional<PaymentRecords> DecodeRecords(Base::ByteView bytes);
};

} // namespace NYX
