#pragma once

#include "base/Bytes.h"
#include "devserver/Server.h"
#include "devserver/services/Gateway.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace DevServer {

/// The file service: multipart uploads of character resources, chat images and files, log files and avatars, each
/// bearing a character token that the gateway issued; system avatar and frame choices; and the CDN side, which serves
/// each character's avatar under "/<game>/<character>/permanent/avatar" and uploaded files under ".../normal/<name>",
/// with Last-Modified, a max-age and the avatar's system ids. Any thread; the routes outlive this object.
class FileService {
public:
    /// One upload as the server parsed it.
    struct Upload {
        std::string Path;
        std::string Character;
        std::map<std::string, std::string> Fields;
        FormPart File;
    };

    FileService(Server& server, Gateway& gateway);

    /// The uploads so far, oldest first.
    [[nodiscard]] std::vector<Upload> Uploads() const;
    /// Gives the character an avatar picture, as an upload would.
    void SetAvatar(const std::string& character, Base::Bytes picture);
    /// The max-age that avatar downloads announce; negative sends no Cache-Control.
    void SetMaxAge(int64_t seconds);
    /// While set, the content check refuses avatar pictures with these labels (error code 10006), keeping none.
    void RefuseAvatars(std::optional<std::string> labels);
    /// A real PNG picture of the size, filled with the colour.
    [[nodiscard]] static Base::Bytes SamplePng(int width, int height, uint32_t rgba);

private:
    struct State;
    std::shared_ptr<State> m_State;
};

} // namespace DevServer
