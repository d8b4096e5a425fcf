#pragma once

#include "base/Value.h"

#include <cstdint>
#include <functional>
#include <string>

namespace NYX::LiveActivity {

/// What a live activity shows.
class LiveActivityTemplateParam {
public:
    virtual ~LiveActivityTemplateParam() = default;

    [[nodiscard]] Base::ValueMap ToDictionary() const;

    int32_t TemplateId = 0;
    std::string LiveActivityName;

protected:
    /// Adds the entries of a particular template.
    virtual void Append(Base::ValueMap& /*args*/) const {}
};

/// Lock-screen live activities. Android has none, so Init, Open and End do nothing and never call back.
class LiveActivityManager {
public:
    using LiveActivityGotoCallback = std::function<void(const std::string& gotoParam)>;
    using LiveActivityOpenCallback = std::function<void(bool success, const std::string& liveActivityName)>;

    [[nodiscard]] static const LiveActivityManager& Instance();

    void Init(const LiveActivityGotoCallback& /*gotoCallback*/) const {}
    void Open(const LiveActivityTemplateParam& /*param*/, const LiveActivityOpenCallback& /*openCallback*/) const {}
    void End(const std::string& /*liveActivityName*/) const {}
    /// Registers the token with the message service, for the current character. The outcome is only logged.
    void UploadPushToken(const std::string& pushToken, const std::string& liveActivityName) const;
};

} // namespace NYX::LiveActivity
