#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace DevServer {

/// What goes wrong with one answer. The members combine: `{.IgnoreRange = true, .DropAfter = 100}`.
struct Fault {
    /// Answers an error page of this status instead. A 416 carries the real "Content-Range" total.
    int Status = 0;
    /// With a status, says this address in a "Location" header, as a redirect does: `{.Status = 307, .Location = url}`.
    std::optional<std::string> Location;
    bool IgnoreRange = false;
    /// Answers a range with the content from its first byte, as a 206.
    bool RangeFromStart = false;
    /// Sends the body in chunks, with no "Content-Length".
    bool OmitLength = false;
    /// Serves the content as if it were only this long.
    std::optional<uint64_t> TruncateTo;
    /// Inverts the byte at this position of the content.
    std::optional<uint64_t> FlipByte;
    /// Sends nothing until Server::Release; the request takes effect only then.
    bool Stall = false;
    /// Lets the request take effect at once and sends nothing of its answer until Server::Release, as a slow way
    /// back does: the answer is made from the state before whatever happens meanwhile.
    bool HoldAnswer = false;
    /// Sends the headers and this many bytes of the body (with 0, the headers alone), and the rest after
    /// Server::Release.
    std::optional<uint64_t> StallAfter;
    /// Closes the connection after this many bytes of the body.
    std::optional<uint64_t> DropAfter;
    /// Sends the body at about this many bytes a second.
    std::optional<uint64_t> BytesPerSecond;
    /// Reads the request, lets it take effect and closes the connection without a byte of answer, as a server that
    /// dies after doing the work, or one that drops a kept connection just as a request comes in on it.
    bool Hangup = false;
    /// Answers a web page with status 200 in place of the service, as a captive portal or a proxy's error page does.
    bool WrongType = false;
    /// Answers this many bytes of JSON-looking filler in place of the service.
    std::optional<uint64_t> Flood;
    /// Answers this JSON text with status 200 in place of the service, as one of another version or a broken one may.
    std::optional<std::string> Reply;
    /// Answers the service's own JSON with its top-level value set in a list of one, `[{...}]`, as a version that
    /// wraps its answers does.
    bool InAList = false;
    /// Answers the service's own JSON object with each top-level member's value replaced by one of another type (a
    /// text by a number, anything else by a text), as a broken or another version of the service may.
    bool Retyped = false;
    /// Closes the connection halfway through the service's own body, though its "Content-Length" says the whole.
    bool DropHalfway = false;
    /// Sends this many bytes of filler after the service's own body, far more than its "Content-Length" says.
    std::optional<uint64_t> Overlong;
    /// Resets the connection once the headers are out, as a peer that dies or a middlebox that gives up does.
    bool ResetAfterHeaders = false;
};

/// The generator that spoils the `index`th message of one kind (`kind`, a hash of its name, or 0 for one kind only) on
/// a link that spoils `percent` of them as `seed` chooses; none when that message goes through. The same seed spoils
/// the same messages again, whatever arrives between them, and the generator then picks how.
[[nodiscard]] inline std::optional<std::mt19937_64> SpoilDraw(int percent, uint64_t seed, uint64_t kind,
                                                              uint64_t index) {
    if (percent <= 0) {
        return std::nullopt;
    }
    std::mt19937_64 random(seed ^ kind ^ (index * 0x9E3779B97F4A7C15ULL));
    if (static_cast<int>(random() % 100) >= percent) {
        return std::nullopt;
    }
    return random;
}

} // namespace DevServer
