#include "devtools/vexar/ObjDumper.h"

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
    return dumper ? dumper(value) : DefaultDump(value);
}

std::string ObjDumper::DefaultDump(const Object& value) {
    return value.IsNull() ? "null" : ToText(value);
}

void ObjDumper::SetDumper(Dumper dumper) {
    const std::lock_guard lock(s_DumperMutex);
    s_Dumper = std::move(dumper);
}

} // namespace Vexar
