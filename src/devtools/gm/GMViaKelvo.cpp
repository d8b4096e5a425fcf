#include "devtools/gm/GMViaKelvo.h"

#include "app/session/GameAppBase.h"
#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "boot/application/AppInfos.h"
#include "core/settings/RegisterSetting.h"
#include "devtools/gm/KelvoGMAPISettings.h"
#include "platform/engine/Application.h"
#include "platform/engine/web/WebRequest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Q9 {
namespace {

std::optional<std::string>& CachedToken() {
    static std::optional<std::string> s_Token;
    return s_Token;
}

std::string TokenPath() {
    return Base::Path::Combine(Engine::Application::PersistentDataPath(), GMViaKelvo::TokenFileName);
}

/// Replaces the file in one step, created owner-only from the start so that the token is never readable by others.
void WriteOwnerOnly(const std::string& path, std::string_view text) {
    const std::string temporary = path + ".tmp";
    const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) {
        Base::ThrowFileError(errno, temporary);
    }
    const auto fail = [&](int error) {
        close(file);
        unlink(temporary.c_str());
        Base::ThrowFileError(error, temporary);
    };
    // An earlier temporary file may have been left with other rights.
    if (fchmod(file, 0600) != 0) {
        fail(errno);
    }
    for (size_t written = 0; written < text.size();) {
        const ssize_t count = write(file, text.data() + written, text.size() - written);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(errno);
        }
        written += static_cast<size_t>(count);
    }
    if (fsync(file) != 0) {
        fail(errno);
    }
    close(file);
    Base::File::Move(temporary, path);
}

/// The header form of the token: line breaks at its end, as an editor leaves them, are not part of it. Any other
/// control character would change what the header says, so it is refused.
std::optional<std::string> HeaderToken(std::string_view token) {
    while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) {
        token.remove_suffix(1);
    }
    for (const char c : token) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return std::nullopt;
        }
    }
    return std::string(token);
}

std::string RequestBody(int32_t serverId, int64_t playerId, const std::string& command,
                        const std::vector<std::string>& args) {
    Base::ValueList argList;
    for (const auto& arg : args) {
        argList.emplace_back(arg);
    }
    Base::ValueMap body;
    body.Set("server_ids", Base::ValueList{Base::Value(int64_t{serverId})});
    body.Set("cmd", command);
    body.Set("players", Base::ValueList{Base::Value(playerId)});
    body.Set("args", std::move(argList));
    return Base::Json::Write(body);
}

} // namespace

const std::string& GMViaKelvo::AuthorizationToken() {
    auto& token = CachedToken();
    if (!token) {
        const std::string path = TokenPath();
        token = Base::File::Exists(path) ? Base::File::ReadText(path) : std::string();
    }
    return *token;
}

void GMViaKelvo::SetAuthorizationToken(const std::string& token) {
    if (token == AuthorizationToken()) {
        return;
    }
    WriteOwnerOnly(TokenPath(), token);
    CachedToken() = token;
}

std::string GMViaKelvo::ReadResult(std::string_view response, int32_t serverId) {
    const auto parsed = Base::Json::TryParse(response);
    if (!parsed || !parsed->IsMap()) {
        throw Base::FormatException("The GM service's answer is not a JSON object.");
    }
    const Base::Value* data = parsed->Find("data");
    if (!data || !data->IsList()) {
        throw Base::FormatException("The GM service's answer has no \"data\" list.");
    }
    for (const Base::Value& entry : data->AsList()) {
        const Base::Value* id = entry.Find("serverId");
        if (!id || !id->IsInt() || id->AsInt() != serverId) {
            continue;
        }
        const Base::Value& message = entry["error"]["msg"];
        return message.IsText() ? message.AsText() : std::string();
    }
    return {};
}

Base::Task<GMResultPtr> GMViaKelvo::Request(std::string command, std::vector<std::string> args) {
    const auto player = KVN::GameAppBase::PlayerInfo();
    if (!player) {
        co_return GMResult::Failure("GM needs the player's information, which the game has not given.");
    }
    const int32_t serverId = player->ServerID();
    const int64_t playerId = player->PlayerID();
    const std::string env = KVN::AppInfos::Env();
    const auto settings = KelvoGMAPISettings::Instance();
    const std::string* url = settings ? settings->hosts.Find(env) : nullptr;
    if (!url) {
        co_return GMResult::Failure("GM host not found for env: " + env);
    }
    const auto token = HeaderToken(AuthorizationToken());
    if (!token) {
        co_return GMResult::Failure("The GM token holds a control character; mend the file " +
                                    std::string(TokenFileName) + ".");
    }
    Engine::WebRequestOptions options{.Url = *url, .Method = "POST", .Timeout = Patience};
    options.Body = Base::ToBytes(RequestBody(serverId, playerId, command, args));
    const auto request = Engine::WebRequest::Create(std::move(options));
    request->SetHeader("Content-Type", "application/json");
    if (!token->empty()) {
        request->SetHeader("Authorization", *token);
    }
    co_await request->Send();
    if (!request->Succeeded()) {
        co_return GMResult::Failure(request->Error());
    }
    auto result = std::make_shared<GMResult>();
    result->Result = ReadResult(request->Text(), serverId);
    co_return result;
}

void KelvoGMAPISettings::RegisterType() {
    KVN::Settings::RegisterSetting<KelvoGMAPISettings>().Field("hosts", &KelvoGMAPISettings::hosts);
}

} // namespace Q9
