#pragma once

#include "host/simulated/DeviceThreads.h"

#include <string>

namespace Simulated {

/// How a studio wrapper answers a call: a code, a message and data, given `Times` times on a worker thread; 0 never
/// answers, 2 answers twice, as a faulty wrapper may.
struct StudioAnswer {
    int Code = 0;
    std::string Message;
    std::string Data;
    int Times = 1;
};

/// Calls the listener's method with (code, message) or (code, message, data) on a worker, once per time.
inline void AnswerOnWorker(const Java::Object& listener, const std::string& method, const StudioAnswer& answer,
                           bool withData = true) {
    if (!listener || answer.Times <= 0) {
        return;
    }
    DeviceThreads::PostToWorker([listener, method, answer, withData] {
        for (int time = 0; time < answer.Times; ++time) {
            withData ? listener.Call(method, answer.Code, answer.Message, answer.Data)
                     : listener.Call(method, answer.Code, answer.Message);
        }
    });
}

} // namespace Simulated
