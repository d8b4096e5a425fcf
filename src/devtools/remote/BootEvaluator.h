#pragma once

#include "boot/Hooks.h"

namespace Vexar {

/// What the boot starts in debug runs: the remote evaluation service, with values shown by the boot's dumper.
class BootEvaluator final : public KVN::Boot::Hooks::IEvaluationService {
public:
    void Run(int port, bool autoDiscovery) override;
    void RegisterDumper(std::function<std::string(const Base::Value&, size_t)> dumper) override;
    [[nodiscard]] bool Initialized() const override;
    void WithReferences(const std::vector<const Reflect::Module*>& modules) override;
};

} // namespace Vexar
