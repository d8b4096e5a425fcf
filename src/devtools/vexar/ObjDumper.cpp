#include "devtools/vexar/ObjDumper.h"

#include "base/codec/Json.h"
#include "devtools/vexar/Evaluator.h"
#include "devtools/vexar/Object.h"

#include <limits>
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
    std::string text;
    try {
        text = dumper ? dumper(value, Evaluator::TextLimit()) : DefaultDump(value);
    } catch (const Base::Json::TooLongException&) {
        // The evaluation fails with its own budget's error: the text stopped past the limit.
        Evaluator::SpendText(std::numeric_limits<size_t>::max());
        throw;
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
