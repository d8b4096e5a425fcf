#include "core/log/D.h"

#include "base/TypeName.h"
#include "base/time/DateTime.h"
#include "platform/engine/Log.h"

namespace KVN {
namespace {

std::string Stamp(std::string_view msg, std::string_view member, std::string_view path, std::string_view tags = {}) {
    const std::string_view file = path.substr(path.find_last_of("/\\") + 1);
    return Base::Format("[{0}] [{1}] {2}{3}: {4}", file, member, tags, Base::DateTime::Now().TimeOfDay(), msg);
}

} // namespace

const D D::s_Instance{};
std::atomic<bool> D::s_IsDebug = false;

void D::Log(std::string_view msg) {
    Engine::Log::Info(msg);
}

void D::Warning(std::string_view msg) {
    Engine::Log::Warning(msg);
}

void D::Error(std::string_view msg) {
    Engine::Log::Error(msg);
}

void DExtensions::Log(const D*, std::string_view msg, std::string_view memberName, std::string_view sourceFilePath) {
    D::Log(Stamp(msg, memberName, sourceFilePath));
}

void DExtensions::Warning(const D*, std::string_view msg, std::string_view memberName,
                          std::string_view sourceFilePath) {
    D::Warning(Stamp(msg, memberName, sourceFilePath));
}

void DExtensions::Error(const D*, std::string_view msg, std::string_view memberName, std::string_view sourceFilePath) {
    D::Error(Stamp(msg, memberName, sourceFilePath));
}

void DExtensions::Log(const D*, const std::type_info& type, std::string_view msg, std::string_view functions,
                      std::string_view memberName, std::string_view sourceFilePath) {
    const std::string tags =
        Base::Format(functions.empty() ? "[{1}] " : "[{0}] [{1}] ", functions, Base::ShortTypeName(type));
    D::Log(Stamp(msg, memberName, sourceFilePath, tags));
}

} // namespace KVN
