#include "config/RegisterTypes.h"
#include "config/localization/LocalizationParse.h"
#include "platform/engine/Log.h"

// Messages come from the server, and may quote players. There is no language file, so each key is its own format.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using KVN::Localization::LocalizationMgr;
    KVN::Config::RegisterTypes();
    Engine::Log::SetMinimumLevel(Engine::LogType::Exception);
    LocalizationMgr::SetCurrentLanguage(LocalizationMgr::Languages[size % LocalizationMgr::Languages.size()]);
    static_cast<void>(LocalizationMgr::LocalizationParse::Parse(Base::AsText({data, size})));
    return 0;
}
