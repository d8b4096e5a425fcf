#include "sdk/core/native/JavaList.h"

#include "base/text/Strings.h"
#include "platform/engine/Log.h"

#include <exception>

namespace NYX::CommonUtil {

Java::Object ConvertList2AndroidArrayList(const std::vector<std::string>& list) {
    try {
        Java::Object arrayList = Java::New("java.util.ArrayList");
        for (const std::string& element : list) {
            arrayList.Call("add", element);
        }
        return arrayList;
    } catch (const std::exception& error) {
        Engine::Log::Warning("Exception convert list to android ArrayList.e=" + Base::Describe(error));
        return nullptr;
    }
}

} // namespace NYX::CommonUtil
