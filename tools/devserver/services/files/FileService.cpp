/*
 * Takes uploads for characters, keeps them in memory and serves them back under links that point
 * at this same server. Each upload handler first calls Take, which resolves the character, parses
 * the fields and logs the upload, and then locks the shared State to store the picture or file.
 * Download finds the entry by character and passes it to Serve, which adds the caching and avatar
 * headers. Because the mutex is not recursive, Take must have released it before a handler locks
 * it again.
 */
#include "devserver/services/files/FileService.h"

#include "base/codec/Compression.h"
#include "base/codec/Json.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "base/time/DateTime.h"

#include <array>
#include <mutex>

namespace DevServer {
namespace {

using Base::ValueMap;

// A stored avatar or uploaded file. An avatar entry can exist with no Content when just a frame
// was chosen; Download treats that as absent.
struct Picture {
    Base::Bytes Content;
    std::string ContentType = "image/png";
    std::string AvatarId;
    std::string FrameId;
    int64_t Modified = 0;
};

// Builds the date form that HTTP headers use, always in GMT and with English names whatever the
// locale: 0 gives "Thu, 01 Jan 1970 00:00:00 GMT". The day table relies on Sunday being 0, and
// months count from 1, hence the subtraction.
std::string HttpDate(int64_t unixSeconds) {
    static constexpr std::array<const char*, 7> Days{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> Months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const Base::DateTime time = Base::DateTime::FromUnixSeconds(unixSeconds);
    return Base::Format(
        "{0}, {1:00} {2} {3:0000} {4:00}:{5:00}:{6:00} GMT", Days[static_cast<size_t>(time.DayOfWeek())], time.Day(),
        Months[static_cast<size_t>(time.Month() - 1)], time.Year(), time.Hour(), time.Minute(), time.Second());
}

// PNG stores its integers with the highest byte first, so 64 is written as 00 00 00 40.
void PutBigEndian(Base::Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// Writes one PNG chunk: length, type, data, checksum. The length counts the data alone, while the
// CRC covers type and data, which is why those two are joined in body first. The type must have
// four characters.
void PutChunk(Base::Bytes& out, const char* type, Base::ByteView data) {
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    Base::Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBigEndian(out, Base::Crc32(body));
}

} // namespace

// Shared by the routes and the service object. Lock guards the log, the stored pictures and the
// settings; Tokens and Cdn are set before the routes are registered and not changed afterwards.
struct FileService::State {
    mutable std::mutex Lock;
    // Not owned: the gateway must live as long as requests can arrive, even if the service object
    // is already gone.
    Gateway* Tokens = nullptr;
    std::string Cdn;
    int64_t MaxAge = 3600;
    std::vector<Upload> Log;
    std::map<std::string, Picture> Avatars;
    // Keyed by "<character>/permanent/normal/<name>", without the game; UploadFile and Download
    // must build the same key.
    std::map<std::string, Picture> Files;
    std::optional<std::string> RefusalLabels;

    /// The game is the one that the upload's client id names.
    [[nodiscard]] std::string Folder(const Upload& upload) const {
        const auto client = upload.Fields.find("client_id");
        // The game is the part before the first colon: "g1:web" gives "g1", and an id without a
        // colon is taken whole. A missing id gives an empty game.
        const std::string game =
            client == upload.Fields.end() ? std::string() : client->second.substr(0, client->second.find(':'));
        return Cdn + "/" + game + "/" + upload.Character + "/permanent";
    }

    /// Parses and keeps an upload; empty when it bears no character token.
    std::string Take(const Request& request, Upload& upload) {
        upload.Path = request.Path;
        upload.Character = Tokens->CharacterOf(request);
        for (const auto& [name, value] : request.Parameters) {
            // emplace keeps the first value under a name, so a request parameter wins over a form
            // part of the same name added below.
            upload.Fields.emplace(name, value);
        }
        for (const auto& [name, part] : request.Parts) {
            if (name == "file") {
                upload.File = part;
            } else {
                upload.Fields.emplace(name, part.Content);
            }
        }
        const std::scoped_lock lock(Lock);
        // Logged before the caller looks at the character, so uploads that are then refused show
        // up in Uploads() too.
        Log.push_back(upload);
        return upload.Character;
    }

    // Both regions get the same link, which depends on the character and not on the picture, so it
    // stays the same when the avatar changes.
    [[nodiscard]] ValueMap AvatarResult(const Upload& upload) const {
        const ValueMap region{{"code", 200}, {"visit_url", Folder(upload) + "/avatar"}};
        return ValueMap{{"code", 200}, {"message", "success"}, {"result", ValueMap{{"cn", region}, {"en", region}}}};
    }

    Response UploadAvatar(const Request& request) {
        Upload upload;
        const std::string character = Take(request, upload);
        if (character.empty()) {
            return Response::Object({{"code", 401}, {"message", "character token required"}}, 401);
        }
        if (upload.File.Content.empty()) {
            return Response::Object({{"code", 400}, {"message", "no file"}}, 400);
        }
        const std::scoped_lock lock(Lock);
        // Checked before the map is touched, so a refusal neither creates an entry nor alters the
        // avatar already there. The upload itself is in the log by now.
        if (RefusalLabels) {
            return Response::Object({{"error_code", 10006},
                                     {"message", "content check refused the picture"},
                                     {"data", ValueMap{{"labels", *RefusalLabels}}}});
        }
        Picture& picture = Avatars[character];
        picture.Content.assign(upload.File.Content.begin(), upload.File.Content.end());
        picture.ContentType = upload.File.ContentType.empty() ? "image/png" : upload.File.ContentType;
        picture.Modified = Base::DateTime::UtcNow().ToUnixSeconds();
        return Response::Object(AvatarResult(upload));
    }

    // Sets a system avatar, a frame or both; a field that is absent leaves its earlier choice
    // alone. A frame alone gives no picture, so a character without an avatar still gets 404 from
    // Download.
    Response UploadMetadata(const Request& request) {
        Upload upload;
        const std::string character = Take(request, upload);
        if (character.empty()) {
            return Response::Object({{"code", 401}, {"message", "character token required"}}, 401);
        }
        const std::scoped_lock lock(Lock);
        Picture& picture = Avatars[character];
        if (const auto id = upload.Fields.find("avatar_id"); id != upload.Fields.end()) {
            picture.AvatarId = id->second;
            // A generated picture stands for the system avatar, so that the returned link has
            // something to serve. The colour is RGBA, here fully opaque.
            picture.Content = SamplePng(64, 64, 0x3366CCFF);
        }
        if (const auto frame = upload.Fields.find("avatar_frame_id"); frame != upload.Fields.end()) {
            picture.FrameId = frame->second;
        }
        picture.Modified = Base::DateTime::UtcNow().ToUnixSeconds();
        return Response::Object(AvatarResult(upload));
    }

    Response UploadFile(const Request& request) {
        Upload upload;
        const std::string character = Take(request, upload);
        if (character.empty()) {
            return Response::Object({{"code", 401}, {"message", "character token required"}}, 401);
        }
        const std::scoped_lock lock(Lock);
        // The prefix is the number of uploads logged so far, avatars and refused ones included:
        // with three in the log, "a.txt" becomes "3-a.txt".
        const std::string name = std::to_string(Log.size()) + "-" + upload.File.FileName;
        // An upload without a file is stored as an empty one here, whereas UploadAvatar refuses
        // it.
        Picture& file = Files[character + "/permanent/normal/" + name];
        file.Content.assign(upload.File.Content.begin(), upload.File.Content.end());
        file.ContentType = upload.File.ContentType;
        file.Modified = Base::DateTime::UtcNow().ToUnixSeconds();
        return Response::Object({{"code", 200}, {"message", "success"}, {"url", Folder(upload) + "/normal/" + name}});
    }

    // Copies the content into the response, so the reply no longer depends on the stored entry.
    // The caller holds Lock, as both the picture and MaxAge may be changed by other threads.
    [[nodiscard]] Response Serve(const Picture& picture) const {
        Response response;
        response.ContentType = picture.ContentType;
        response.Body.assign(picture.Content.begin(), picture.Content.end());
        response.Headers.emplace_back("Last-Modified", HttpDate(picture.Modified));
        // Zero still sends "max-age=0"; a negative value leaves the header out.
        if (MaxAge >= 0) {
            response.Headers.emplace_back("Cache-Control", "public, max-age=" + std::to_string(MaxAge));
        }
        if (!picture.AvatarId.empty()) {
            response.Headers.emplace_back("x-amz-meta-sys-avatar-id", picture.AvatarId);
        }
        if (!picture.FrameId.empty()) {
            response.Headers.emplace_back("x-amz-meta-sys-avatar-frame-id", picture.FrameId);
        }
        return response;
    }

    /// "/<game>/<character>/permanent/..." on the CDN.
    Response Download(const Request& request) {
        // The leading slash yields an empty first part: "/g1/c7/permanent/avatar" splits into "",
        // "g1", "c7", "permanent", "avatar". That makes five parts with the character at index 2;
        // a file's path has six, with its name at index 5. The game is not used in the lookup.
        const std::vector<std::string> parts = Base::Split(request.Path, '/');
        const std::scoped_lock lock(Lock);
        if (parts.size() == 5 && parts[4] == "avatar") {
            const auto found = Avatars.find(parts[2]);
            if (found == Avatars.end() || found->second.Content.empty()) {
                return Response::Text({}, 404);
            }
            return Serve(found->second);
        }
        if (parts.size() == 6 && parts[4] == "normal") {
            const auto found = Files.find(parts[2] + "/permanent/normal/" + parts[5]);
            return found == Files.end() ? Response::Text("no file", 404) : Serve(found->second);
        }
        return Response::Text("no such file", 404);
    }
};

FileService::FileService(Server& server, Gateway& gateway) : m_State(std::make_shared<State>()) {
    m_State->Tokens = &gateway;
    // Links are built on the server's own address, so following one comes back to the Download
    // route.
    m_State->Cdn = server.Url();
    const auto route = [&](const std::string& pattern, Response (State::*answer)(const Request&)) {
        server.Route(pattern,
                     [shared = m_State, answer](const Request& request) { return (*shared.*answer)(request); });
    };
    route("/gateway2/character/avatar", &State::UploadAvatar);
    route("/gateway2/character/avatar/metadata", &State::UploadMetadata);
    // These paths share one handler, so whichever is used, the file ends up in the character's
    // "normal" folder.
    for (const char* path : {"/gateway2/character/resource", "/cproxyapi/chat/image/upload",
                             "/cproxyapi/chat/file/upload", "/collector/logfile"}) {
        route(path, &State::UploadFile);
    }
    route("/*/permanent/*", &State::Download);
}

std::vector<FileService::Upload> FileService::Uploads() const {
    const std::scoped_lock lock(m_State->Lock);
    return m_State->Log;
}

// Goes straight to the store: no log entry is made and the refusal labels are not consulted. An
// empty picture makes Download answer 404.
void FileService::SetAvatar(const std::string& character, Base::Bytes picture) {
    const std::scoped_lock lock(m_State->Lock);
    Picture& avatar = m_State->Avatars[character];
    avatar.Content = std::move(picture);
    avatar.Modified = Base::DateTime::UtcNow().ToUnixSeconds();
}

// Uploaded files are affected as well, since Serve handles both kinds.
void FileService::SetMaxAge(int64_t seconds) {
    const std::scoped_lock lock(m_State->Lock);
    m_State->MaxAge = seconds;
}

void FileService::RefuseAvatars(std::optional<std::string> labels) {
    const std::scoped_lock lock(m_State->Lock);
    m_State->RefusalLabels = std::move(labels);
}

// Builds the file by hand: raw rows, then the signature and the three chunks a minimal PNG needs.
// Both sizes must be positive, as PNG allows no zero dimension.
Base::Bytes FileService::SamplePng(int width, int height, uint32_t rgba) {
    Base::Bytes rows;
    for (int y = 0; y < height; ++y) {
        // Each PNG row starts with its filter type, so a row takes 1 + 4 * width bytes, 257 for a
        // width of 64.
        rows.push_back(0); // no filter
        for (int x = 0; x < width; ++x) {
            // A diagonal band, so that the picture is no flat fill.
            const bool band = (x + y) % 16 < 4;
            // Goes through red, green, blue and alpha. Inside the band the colours are inverted
            // but alpha, at shift 0, is kept: 3366CCFF turns into CC9933FF.
            for (int shift = 24; shift >= 0; shift -= 8) {
                const auto channel = static_cast<uint8_t>(rgba >> shift);
                rows.push_back(band && shift != 0 ? static_cast<uint8_t>(255 - channel) : channel);
            }
        }
    }
    Base::Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Base::Bytes header;
    PutBigEndian(header, static_cast<uint32_t>(width));
    PutBigEndian(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA
    PutChunk(png, "IHDR", header);
    // PNG requires the zlib wrapping around the compressed rows; a bare deflate stream would not
    // be readable.
    PutChunk(png, "IDAT", Base::Deflate(rows, Base::DeflateFormat::Zlib));
    PutChunk(png, "IEND", {});
    return png;
}

} // namespace DevServer
