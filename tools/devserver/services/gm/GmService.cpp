#include "devserver/services/gm/GmService.h"

#include "base/codec/Json.h"
#include <fmt/format.h>

#include <mutex>

namespace DevServer {
namespace {

constexpr size_t MaxKept = 1000;

template <class T>
std::vector<T> Numbers(const Base::Value& list) {
    std::vector<T> numbers;
    for (const Base::Value& value : list.AsList()) {
        numbers.push_back(static_cast<T>(value.AsInt()));
    }
    return numbers;
}

/// The text a server gives back: what ran, and on whom.
std::string Answer(const GmService::Command& command, int64_t server) {
    std::string text = command.Name;
    for (const auto& arg : command.Args) {
        text += ' ' + arg;
    }
    return fmt::format("{} done on server {} for {} player(s)", text, server, command.Players.size());
}

} // namespace

struct GmService::State {
    explicit State(std::string token) : Token(std::move(token)) {}

    const std::string Token;
    mutable std::mutex Mutex;
    std::vector<Command> Commands;

    Response Handle(const Request& request) {
        if (request.Method != "POST") {
            return Response::Text("Only POST.", 405);
        }
        const std::string authorization = request.Header("Authorization");
        if (!Token.empty() && authorization != Token) {
            return Response::Json(R"({"msg":"unauthorized","timestamp":0,"data":[]})", 401);
        }
        Command command;
        try {
            const Base::Value body = Base::Json::Parse(request.Body);
            command.Servers = Numbers<int32_t>(body["server_ids"]);
            command.Name = body["cmd"].AsText();
            command.Players = Numbers<int64_t>(body["players"]);
            for (const Base::Value& arg : body["args"].AsList()) {
                command.Args.push_back(arg.AsText());
            }
        } catch (const std::exception& error) {
            return Response::Json(Base::Json::Write(Base::ValueMap{{"msg", error.what()}, {"data", Base::ValueList{}}}),
                                  400);
        }
        command.Authorization = authorization;
        Base::ValueList data;
        for (const int32_t server : command.Servers) {
            data.emplace_back(Base::ValueMap{{"serverId", int64_t{server}},
                                             {"error", Base::ValueMap{{"msg", Answer(command, server)}}}});
        }
        {
            const std::lock_guard lock(Mutex);
            if (Commands.size() == MaxKept) {
                Commands.erase(Commands.begin());
            }
            Commands.push_back(std::move(command));
        }
        return Response::Json(
            Base::Json::Write(Base::ValueMap{{"msg", "ok"}, {"timestamp", int64_t{0}}, {"data", std::move(data)}}));
    }
};

GmService::GmService(Server& server, std::string token) : m_State(std::make_shared<State>(std::move(token))) {
    server.Route(Route, [state = m_State](const Request& request) { return state->Handle(request); });
}

std::vector<GmService::Command> GmService::Commands() const {
    const std::lock_guard lock(m_State->Mutex);
    return m_State->Commands;
}

} // namespace DevServer
