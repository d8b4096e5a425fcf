#pragma once

#include "devtools/gm/GMResult.h"

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

/// Where GM command lines go: "name arg arg", split at every space. A command registered here runs in the client;
/// any other goes to the registered service. Main thread only.
class GMManager {
public:
    using Args = std::vector<std::string>;
    using GMAction = std::function<Q9::GMResultPtr(const Args&)>;

    /// The last answer reported, until GetGMResultAndClear takes it; null before.
    [[nodiscard]] static const Q9::GMResultPtr& Result();
    [[nodiscard]] static const std::shared_ptr<Q9::IGMService>& Service();

    /// Replaces any earlier service; null removes it.
    static void RegisterService(std::shared_ptr<Q9::IGMService> service);
    /// Replaces an earlier command of that name. The action must not be null.
    static void RegisterLocalCommand(const std::string& cmd, GMAction action);
    /// A command that answers GMResult::empty.
    template <class F>
        requires std::is_void_v<std::invoke_result_t<F, const Args&>>
    static void RegisterLocalCommand(const std::string& cmd, F action) {
        RegisterLocalCommand(cmd,
                             GMAction([action = std::function<void(const Args&)>(std::move(action))](const Args& args) {
                                 if (action) {
                                     action(args);
                                 }
                                 return Q9::GMResult::empty;
                             }));
    }

    /// Appends the local commands that begin with `input`, in any case, in the order they were registered.
    static void GetLocalCommandCompletions(const std::string& input, std::vector<std::string>& completions);

    /// Runs the line and reports its answer. The task faults when the service fails.
    static Base::Task<Q9::GMResultPtr> RequestCommandAsync(std::string input);
    /// Runs the line without waiting; a failure of the service is reported as an error answer.
    static void RequestCommand(const std::string& input);

    /// The last answer's result text, or empty; forgets that answer.
    static std::string GetGMResultAndClear();
};
