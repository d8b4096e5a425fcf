/*
 * Splits a GM command line into a name and arguments and runs it, first against the commands
 * registered here, then through the service. Both paths end in Report, which keeps the answer as
 * the last result and logs it. RequestCommand starts the same work without waiting and turns a
 * fault into an error answer. The service, the commands and the last answer share one state, built
 * on first use.
 */
#include "devtools/gm/GMManager.h"

#include "base/ErrorText.h"
#include "base/Immortal.h"
#include "base/OrderedMap.h"
#include "base/text/Strings.h"
#include "core/log/D.h"
#include "platform/engine/Log.h"

namespace Q9 {

const std::shared_ptr<GMResult> GMResult::empty = std::make_shared<GMResult>();

} // namespace Q9

namespace {

using Q9::GMResult;
using Q9::GMResultPtr;

constexpr const char* NoService = "GM service has not been initialized yet";
constexpr const char* NoCommand = "A GM command needs a name, as in \"additem 1001 5\"";

struct State {
    GMResultPtr Result;
    std::shared_ptr<Q9::IGMService> Service;
    Base::OrderedMap<std::string, GMManager::GMAction> Commands;
};

State& Get() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

/// Keeps the answer and logs it. A null answer stands for the empty one.
GMResultPtr Report(GMResultPtr result) {
    if (!result) {
        result = GMResult::empty;
    }
    Get().Result = result;
    if (!result->Result.empty()) {
        KVN_LOG_IN("OnGMResult", "GM Success: " + result->Result);
    }
    // Not an else: an answer that carries both texts is logged as a success and as an error.
    if (!result->Error.empty()) {
        KVN::D::Error("GM Failed: " + result->Error + ", " + result->Result);
    }
    return result;
}

/// The command as typed runs when no lower-case one of that name exists, so that names with capitals run too.
const GMManager::GMAction* FindLocal(const std::string& command) {
    // With only "AddItem" registered, typing "AddItem" misses "additem" and then matches as typed,
    // while typing "additem" finds nothing here.
    auto& commands = Get().Commands;
    if (const auto* action = commands.Find(Base::ToLower(command))) {
        return action;
    }
    return commands.Find(command);
}

// Takes the line by value, because the coroutine may outlive the string its caller passed.
Base::Task<> RunAndReport(std::string input) {
    try {
        co_await GMManager::RequestCommandAsync(input);
    } catch (...) {
        Report(GMResult::Failure(Base::TextOf(std::current_exception()).Message));
    }
}

} // namespace

const GMResultPtr& GMManager::Result() {
    return Get().Result;
}

const std::shared_ptr<Q9::IGMService>& GMManager::Service() {
    return Get().Service;
}

void GMManager::RegisterService(std::shared_ptr<Q9::IGMService> service) {
    Get().Service = std::move(service);
}

void GMManager::RegisterLocalCommand(const std::string& cmd, GMAction action) {
    if (!action) {
        throw Base::ArgumentNullException("action");
    }
    Get().Commands.Set(cmd, std::move(action));
}

void GMManager::GetLocalCommandCompletions(const std::string& input, std::vector<std::string>& completions) {
    for (const auto& [name, action] : Get().Commands) {
        if (Base::StartsWithIgnoreCase(name, input)) {
            completions.push_back(name);
        }
    }
}

Base::Task<GMResultPtr> GMManager::RequestCommandAsync(std::string input) {
    KVN_LOG_IN("RequestCommandAsync", "Request command: " + input);
    // "additem 1001 5" becomes the command "additem" with the arguments "1001" and "5".
    std::vector<std::string> args = Base::Split(input, ' ');
    const std::string command = args.empty() ? std::string() : args.front();
    if (!args.empty()) {
        args.erase(args.begin());
    }
    if (const GMAction* found = FindLocal(command)) {
        Engine::Log::Info("Local gm command found: " + command);
        // A copy: the action may register commands, which moves the table's entries.
        const GMAction action = *found;
        GMResultPtr result;
        // An action that throws becomes an error answer, so a local command does not fault the
        // task.
        try {
            result = action(args);
        } catch (...) {
            result = GMResult::Failure("GM Failed: " + Base::TextOf(std::current_exception()).Message);
        }
        co_return Report(std::move(result));
    }
    if (command.empty()) {
        // The service would be asked for a command of no name; only a local one may be registered so.
        co_return Report(GMResult::Failure(NoCommand));
    }
    // This copy keeps the service alive across the await, even if RegisterService replaces it
    // meanwhile. If the request throws, Report is skipped and the previous answer stays.
    if (const auto service = Get().Service) {
        co_return Report(co_await service->Request(command, std::move(args)));
    }
    co_return Report(GMResult::Failure(NoService));
}

void GMManager::RequestCommand(const std::string& input) {
    KVN_LOG_IN("RequestCommand", "Request command: " + input);
    RunAndReport(input).Forget();
}

std::string GMManager::GetGMResultAndClear() {
    // A reference, so that the reset below clears the shared state. The text is copied first,
    // since the reset may free the answer; an answer with only an error gives an empty string.
    auto& result = Get().Result;
    std::string text = result ? result->Result : std::string();
    result = nullptr;
    return text;
}
