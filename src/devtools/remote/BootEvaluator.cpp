#include "devtools/remote/BootEvaluator.h"

#include "devtools/remote/EvaluationService.h"

namespace Vexar {

void BootEvaluator::Run(int port, bool autoDiscovery) {
    EvaluationService::Run(port, autoDiscovery);
}

void BootEvaluator::RegisterDumper(std::function<std::string(const Base::Value&, size_t)> dumper) {
    if (const auto service = EvaluationService::Instance()) {
        service->RegisterDumper(
            [dumper = std::move(dumper)](const Object& value, size_t limit) { return dumper(ToValue(value), limit); });
    }
}

bool BootEvaluator::Initialized() const {
    return EvaluationService::Initialized();
}

void BootEvaluator::WithReferences(const std::vector<const Reflect::Module*>& modules) {
    EvaluationService::WithReferences(modules);
}

} // namespace Vexar
