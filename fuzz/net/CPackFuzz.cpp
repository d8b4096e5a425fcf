/*
 * Runs the shared round trip of FuzzFrames over CPack framing.
 */
#include "FrameFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFrames(Net::Common::CPack(), {data, size});
    return 0;
}
