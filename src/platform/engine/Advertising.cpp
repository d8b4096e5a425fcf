#include "platform/engine/Advertising.h"

#include "base/Immortal.h"
#include "base/async/Threads.h"
#include "platform/engine/Guarded.h"

namespace Engine {
namespace {

Guarded<Advertising::Source>& TheSource() {
    static Base::Immortal<Guarded<Advertising::Source>> s_Source;
    return *s_Source;
}

} // namespace

void Advertising::SetSource(Source source) {
    TheSource().Set(std::move(source));
}

bool Advertising::RequestIdentifier(Callback callback) {
    const Source source = TheSource().Read();
    return source && source([callback = std::move(callback)](const AdvertisingAnswer& answer) {
               Base::MainThread::Post(std::bind_front(callback, answer));
           });
}

} // namespace Engine
