#pragma once

#include "base/Exception.h"
#include "platform/java/Object.h"

#include <mutex>
#include <string>

namespace NYX {

/// The activity that a Java wrapper is handed: looked up until one is found, then kept for the run. Any thread.
class KeptActivity {
public:
    /// The kept activity, or else what `lookUp` answers now, kept when it is one. While there is none, `failure` is
    /// told why (the failure's text, or empty for a null answer) and null is answered.
    template <class LookUp, class Failure>
    [[nodiscard]] Java::Object Get(LookUp lookUp, Failure failure) {
        const std::lock_guard lock(m_Mutex);
        if (!m_Activity) {
            try {
                m_Activity = lookUp();
            } catch (const std::exception& error) {
                failure(Base::Describe(error));
                return {};
            }
            if (!m_Activity) {
                failure(std::string());
            }
        }
        return m_Activity;
    }

private:
    std::mutex m_Mutex;
    Java::Object m_Activity;
};

} // namespace NYX
