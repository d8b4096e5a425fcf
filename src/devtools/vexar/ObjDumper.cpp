#include "devtools/vexar/ObjDumper.h"

#include "base/text/TextBudget.h"
#include "devtools/vexar/Evaluator.h"
#include "devtools/vexar/Object.h"

#include <mutex>

namespace Vexar {
namespace {

std::mutex s_DumperMutex;
Dumper s_Dumper;

} // namespace

std::string ObjDumper::Dump(const Object& value) {
    Dumper dumper;
    {
        const std::lock_guard lock(s_DumperMutex);
        dumper = s_Dumper;
    }
    // The dumper's own texts stop as they grow past the evaluation's text budget, and the dump fails with the
    // budget's error even where the dumper caught it to show a text of its own.
    const Base::TextBudget budget([](void*, size_t textBytes) { Evaluator::SpendText(textBytes); }, nullptr);
    std::string text = dumper ? dumper(value) : DefaultDump(value);
    if (budget.Thrown()) {
        std::rethrow_exception(budget.Thrown());
    }
    Evaluator::SpendText(text.size());
    return text;
}

std::string ObjDumper::DefaultDump(const Object& value) {
    return value.IsNull() ? "null" : ToText(value);
}

void ObjDumper::SetDumper(Dumper dumper) {
    const std::lock_guard lock(s_DumperMutex);
    s_Dumper = std::move(dumper);
}

} // namespace Vexar
