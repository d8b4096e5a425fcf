// A layout from a downloaded bundle that holds the world's components: the city ground, the clouds and the animated
// troops' animators. Whatever loads must instantiate and live through a frame.
#include "base/codec/Json.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Log.h"
#include "platform/engine/assets/Instantiate.h"
#include "platform/engine/assets/Serializer.h"
#include "world/RegisterTypes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Engine;
    static const bool s_Ready = [] {
        KVN::World::RegisterTypes();
        Log::SetConsoleEnabled(false);
        return true;
    }();
    (void)s_Ready;
    try {
        const Ref<SceneObject> layout = Serializer::LoadLayout(Base::Json::Parse(Base::AsText({data, size})));
        Destroy(Instantiate(layout));
        FrameLoop::RunFrame();
        Destroy(layout);
    } catch (const Base::FormatException&) {
    } catch (const Base::InvalidDataException&) {
    }
    FrameLoop::RunFrame();
    return 0;
}
