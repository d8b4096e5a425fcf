#pragma once

#include "base/Immortal.h"
#include "sdk/services/push/PushRecords.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NYX {

/// Downloadable code may install one to upload tokens its own way.
class ISDKPushHotUpdate {
public:
    virtual ~ISDKPushHotUpdate() = default;
    virtual void RegisterPushTokenToSNS(Push::DeviceRegisterSNSArgsPtr args, Push::InitCallBack callBack) = 0;
};

/// Registers the device with the message service so that the game's servers can reach the player. It starts the push
/// channel of the platform and region, uploads each token with the player's identity, and skips a token that this
/// character uploaded within the period that the gateway sets. It also reads and writes the player's blocked message
/// tags and clears the icon's badge.
///
/// Main thread, but for token events, which arrive on the channel's thread; replies come on the main thread.
class SDKPush {
public:
    using Mode = Push::Mode;
    using ResultCode = Push::ResultCode;
    using InitCallBack = Push::InitCallBack;
    using BlockListMessageTagsCallBack =
        std::function<void(bool success, const std::string& msg, const std::string& data)>;
    using TokenCallback = std::function<void(const std::optional<std::string>& token)>;

    static constexpr const char* UploadedTokenKey = "uploadedPushToken";
    static constexpr const char* RoleKey = "roleKey";
    static constexpr const char* TokenObsolete =
        "After version 3.0.6, we provider process token upload task inner sdk automatically.";

    /// One automatic upload: the arguments it sends and the handler it added to the channel.
    class AutoTokenPacket {
    public:
        AutoTokenPacket(Push::DeviceRegisterSNSArgsPtr args, Push::OnTokenReceived handler)
            : _args(std::move(args)), _tokenReceived(std::move(handler)) {}
        [[nodiscard]] Push::DeviceRegisterSNSArgsPtr RegisterSnsArgs() const;
        void RegisterSnsArgs(Push::DeviceRegisterSNSArgsPtr args);
        [[nodiscard]] const Push::OnTokenReceived& tokenReceivedCallback() const { return _tokenReceived; }

    private:
        Push::DeviceRegisterSNSArgsPtr _args;
        Push::OnTokenReceived _tokenReceived;
    };

    [[nodiscard]] static SDKPush& Instance();
    /// Whether the kept upload record says this character sent this token less than `period` minutes before the
    /// minute `now`, and at least one minute before it; false for a record that does not read.
    [[nodiscard]] static bool UploadedRecently(const std::string& record, const std::string& characterId,
                                               const std::string& token, int64_t period, int64_t now);
    /// The kept upload record of this character's token, sent at the minute `minutes`.
    [[nodiscard]] static std::string UploadRecord(const std::string& characterId, const std::string& token,
                                                  int64_t minutes);
    /// Null unless downloadable code installed one.
    std::shared_ptr<ISDKPushHotUpdate> HotUpdate;

    /// Starts the channels of the platform and region for the current character.
    static void PushAutoInit();
    /// The arguments that PushAutoInit starts from; each start works on its own copy.
    static void SetPushArgs(Push::DeviceRegisterSNSArgsPtr registerSnsArgs);
    /// Completes the arguments, which it keeps, turns on the mode's automatic upload and starts its channel.
    static void Init(Mode mode, Push::DeviceRegisterSNSArgsPtr deviceRegisterSnsArgs, InitCallBack cb,
                     const std::optional<std::string>& arg0, const std::optional<std::string>& arg1, bool debugMode);
    /// Starts the mode's channel only.
    static void Init(Mode mode, InitCallBack cb, const std::optional<std::string>& arg0,
                     const std::optional<std::string>& arg1, bool debugMode);

    /// Replaces the mode's automatic upload with one for `args`, or with null removes it. The value is a mode (a whole
    /// number), a list of modes, or anything else, which is refused; for a list the last mode's result counts.
    static bool AutoUploadToken(const Base::Value& modeObject, Push::DeviceRegisterSNSArgsPtr args);
    static bool AutoUploadToken(Mode mode, Push::DeviceRegisterSNSArgsPtr args);

    [[deprecated("After version 3.0.6, we provider process token upload task inner sdk automatically.")]]
    static void AddTokenReceived(Mode mode, Push::OnTokenReceived handler);
    [[deprecated("After version 3.0.6, we provider process token upload task inner sdk automatically.")]]
    static void RemoveTokenReceived(Mode mode, const Push::OnTokenReceived& handler);
    static void AddMessageReceived(Mode mode, Push::OnMessageReceived handler);
    static void RemoveMessageReceived(Mode mode, const Push::OnMessageReceived& handler);

    /// The next token that Firebase reports reaches `tokenCallback`, once.
    static void OnReceivedDeviceToken(TokenCallback tokenCallback);
    /// Takes the one-shot listener, leaving none. Any thread.
    [[nodiscard]] static TokenCallback TakeReceivedTokenCallback();

    static void RegisterPushTokenToSNS(const Push::DeviceRegisterSNSArgsPtr& args, InitCallBack callBack);
    static void GetBlockListMessageTags(BlockListMessageTagsCallBack callback);
    static void SetBlockListMessageTags(const std::optional<std::string>& messageTags,
                                        BlockListMessageTagsCallBack callback);
    /// Never fails outward.
    static void ClearBadgeNumber();

    /// Whether the global channel's "support_platform" lists "huaweihms".
    [[nodiscard]] static bool IsContainHmsLogin();
    /// The registration of that mode, if any.
    [[nodiscard]] static std::shared_ptr<AutoTokenPacket> Packet(Mode mode);
    /// The whole minutes since 1970-01-01 00:00, both in local time.
    [[nodiscard]] static int64_t MinuteCount();

private:
    friend class Base::Immortal<SDKPush>;
    SDKPush() = default;
};

} // namespace NYX
