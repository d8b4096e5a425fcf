// Where the boot calls the remote evaluator, which lives in devtools/: that layer uses the boot's application object,
// so the boot cannot call it directly. The hook is empty until devtools fills it, and is listed in
// docs/architecture.md.
#pragma once

#include "base/Value.h"
#include "base/reflect/Type.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace KVN::Boot::Hooks {

/// Evaluates expressions that a developer sends over the network.
class IEvaluationService {
public:
    virtual ~IEvaluationService() = default;

    virtual void Run(int port, bool autoDiscovery) = 0;
    /// `limit` is the longest text the evaluation may make; a dumper stops once its text grows past it.
    virtual void RegisterDumper(std::function<std::string(const Base::Value& value, size_t limit)> dumper) = 0;
    [[nodiscard]] virtual bool Initialized() const = 0;
    /// The modules whose classes expressions may name.
    virtual void WithReferences(const std::vector<const Reflect::Module*>& modules) = 0;
};

inline std::shared_ptr<IEvaluationService> EvaluationService;

} // namespace KVN::Boot::Hooks
