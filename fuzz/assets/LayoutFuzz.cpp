/*
 * Loads the input as a JSON layout, copies it and destroys both; input refused with either caught
 * exception is a normal outcome.
 */
#include "base/codec/Json.h"
#include "platform/RegisterTypes.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Log.h"
#include "platform/engine/assets/Instantiate.h"
#include "platform/engine/assets/Serializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Engine;
    RegisterTypes();
    Log::SetConsoleEnabled(false);
    try {
        const Ref<SceneObject> layout = Serializer::LoadLayout(Base::Json::Parse(Base::AsText({data, size})));
        Destroy(layout);
        Destroy(Instantiate(layout));
    } catch (const Base::FormatException&) {
    } catch (const Base::InvalidDataException&) {
    }
    // Outside the try, so a refused input gets its frame as well.
    FrameLoop::RunFrame();
    return 0;
}
