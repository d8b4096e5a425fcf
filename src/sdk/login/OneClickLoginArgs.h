/*
 * Collects the settings that OneClickLogin::Init sends to the Java wrapper as one JSON object.
 * Args holds named values in a map; OneClickLoginArgs adds a fixed set of keys with chaining
 * setters. Setters go through AddValue, getters through GetString or GetBool, so both work on the
 * same map. Init builds the object from a configuration map, asks Has which keys are missing,
 * fills those in and calls ToJson last.
 */
#pragma once

#include "base/Value.h"

#include <optional>
#include <string>

namespace NYX {

/// Named values for the Java side, which reads their JSON form.
class Args {
public:
    Args() = default;
    // Copies the map as it is, without AddValue, so a null entry stays null: Has then reports the
    // key, while GetString gives its default.
    explicit Args(const Base::ValueMap& values) : m_Values(values) {}
    virtual ~Args() = default;

    /// False for no key, and for a null value unless `addNull`; a null value is kept as empty text.
    bool AddValue(const std::optional<std::string>& key, const Base::Value& value, bool addNull);
    /// `def` for no key, a missing entry or a null value.
    [[nodiscard]] std::optional<std::string> GetString(const std::optional<std::string>& key,
                                                       const std::optional<std::string>& def) const;
    /// The entry read as "true" or "false" in any case; `def` when it is missing or reads as neither.
    [[nodiscard]] bool GetBool(const std::optional<std::string>& key, bool def) const;
    // Tells whether the key is there, whatever its value: null and empty text count as present.
    [[nodiscard]] bool Has(const std::string& key) const { return m_Values.Find(key) != nullptr; }

    // The reference lives only as long as this object, and later setter calls show through it.
    [[nodiscard]] const Base::ValueMap& Values() const noexcept { return m_Values; }
    [[nodiscard]] std::string ToJson() const;

private:
    Base::ValueMap m_Values;
};

/// The look of the operator's authorisation dialog, and the key of the number-authentication service. Each setter
/// returns the object, for chaining; each text getter gives nothing for a value never set.
class OneClickLoginArgs final : public Args {
public:
    // Each constant is the key as it stands in the JSON, shared by setter and getter. After a
    // change here, a configuration map that still uses the old key no longer reaches the getter.
    static constexpr const char* LABEL_ALERT_CLOSE_IMAGE = "alertCloseImage";
    static constexpr const char* LABEL_LOGO_IMAGE = "logoImage";
    static constexpr const char* LABEL_PRIVACY_NAME = "privacyName";
    // Init fills this with the parameter's AppKey when the configuration has no such entry.
    static constexpr const char* LABEL_AUTH_KEY = "authKey";
    static constexpr const char* LABEL_PRIVACY_LINK = "privacyLink";
    static constexpr const char* LABEL_PRIVACY_DEFAULT_CHECKED = "privacyDefaultChecked";
    // Init falls back to the application's product name.
    static constexpr const char* LABEL_ALERT_TITLE = "alertTitle";
    static constexpr const char* LABEL_ALERT_TITLE_COLOR = "alertTitleColor";
    static constexpr const char* LABEL_SLOGAN_TEXT = "sloganText";
    static constexpr const char* LABEL_SLOGAN_TEXT_COLOR = "sloganTextColor";
    // The key says Btn where the constant's name says BUTTON; configuration maps must use the key.
    static constexpr const char* LABEL_LOGIN_BUTTON_TEXT = "loginBtnText";
    static constexpr const char* LABEL_LOGIN_BUTTON_TEXT_COLOR = "loginBtnTextColor";
    static constexpr const char* LABEL_BACKGROUND_IMAGE = "backgroundImage";
    static constexpr const char* LABEL_PHONE_NUMBER_COLOR = "phoneNumberColor";
    static constexpr const char* LABEL_BACKGROUND_COLOR = "backgroundColor";
    static constexpr const char* LABEL_ALERT_CONTENT_VIEW_COLOR = "alertContentViewColor";
    static constexpr const char* LABEL_ALERT_BLUR_VIEW_COLOR = "alertBlurViewColor";

    using Text = std::optional<std::string>;

    using Args::Args;

    OneClickLoginArgs& SetAlertCloseImage(const Text& v) { return Set(LABEL_ALERT_CLOSE_IMAGE, v); }
    OneClickLoginArgs& SetLogoImage(const Text& v) { return Set(LABEL_LOGO_IMAGE, v); }
    OneClickLoginArgs& SetPrivacyName(const Text& v) { return Set(LABEL_PRIVACY_NAME, v); }
    OneClickLoginArgs& SetAuthKey(const Text& v) { return Set(LABEL_AUTH_KEY, v); }
    OneClickLoginArgs& SetPrivacyLink(const Text& v) { return Set(LABEL_PRIVACY_LINK, v); }
    OneClickLoginArgs& SetPrivacyDefaultChecked(bool checked) {
        // A JSON boolean, which is what the wrapper reads; the getter reads it back as text.
        AddValue(LABEL_PRIVACY_DEFAULT_CHECKED, Base::Value(checked), true);
        return *this;
    }
    OneClickLoginArgs& SetAlertTitle(const Text& v) { return Set(LABEL_ALERT_TITLE, v); }
    OneClickLoginArgs& SetAlertTitleColor(const Text& v) { return Set(LABEL_ALERT_TITLE_COLOR, v); }
    OneClickLoginArgs& SetSloganText(const Text& v) { return Set(LABEL_SLOGAN_TEXT, v); }
    OneClickLoginArgs& SetSloganTextColor(const Text& v) { return Set(LABEL_SLOGAN_TEXT_COLOR, v); }
    // value_or gives "" here, which is also what Set stores for an empty optional, so the outcome
    // matches the other text setters.
    OneClickLoginArgs& SetLoginButtonText(const Text& v) { return Set(LABEL_LOGIN_BUTTON_TEXT, v.value_or("")); }
    OneClickLoginArgs& SetLoginBtnTextColor(const Text& v) { return Set(LABEL_LOGIN_BUTTON_TEXT_COLOR, v); }
    OneClickLoginArgs& SetBackgroundImage(const Text& v) { return Set(LABEL_BACKGROUND_IMAGE, v); }
    OneClickLoginArgs& SetPhoneNumberColor(const Text& v) { return Set(LABEL_PHONE_NUMBER_COLOR, v); }
    OneClickLoginArgs& SetBackgroundColor(const Text& v) { return Set(LABEL_BACKGROUND_COLOR, v); }
    OneClickLoginArgs& SetAlertContentViewColor(const Text& v) { return Set(LABEL_ALERT_CONTENT_VIEW_COLOR, v); }
    OneClickLoginArgs& SetAlertBlurViewColor(const Text& v) { return Set(LABEL_ALERT_BLUR_VIEW_COLOR, v); }

    // The text getters convert with Base::ToText, so a configuration value of another type, such
    // as a boolean, comes back as text.
    [[nodiscard]] Text GetAlertCloseImage() const { return Get(LABEL_ALERT_CLOSE_IMAGE); }
    [[nodiscard]] Text GetLogoImage() const { return Get(LABEL_LOGO_IMAGE); }
    [[nodiscard]] Text GetPrivacyName() const { return Get(LABEL_PRIVACY_NAME); }
    [[nodiscard]] Text GetAuthKey() const { return Get(LABEL_AUTH_KEY); }
    [[nodiscard]] Text GetPrivacyLink() const { return Get(LABEL_PRIVACY_LINK); }
    // False when the entry is missing, and also when it reads as neither "true" nor "false", such
    // as "1".
    [[nodiscard]] bool IsPrivacyDefaultChecked() const { return GetBool(LABEL_PRIVACY_DEFAULT_CHECKED, false); }
    [[nodiscard]] Text GetAlertTitle() const { return Get(LABEL_ALERT_TITLE); }
    [[nodiscard]] Text GetAlertTitleColor() const { return Get(LABEL_ALERT_TITLE_COLOR); }
    [[nodiscard]] Text GetSloganText() const { return Get(LABEL_SLOGAN_TEXT); }
    [[nodiscard]] Text GetSloganTextColor() const { return Get(LABEL_SLOGAN_TEXT_COLOR); }
    [[nodiscard]] Text GetLoginButtonText() const { return Get(LABEL_LOGIN_BUTTON_TEXT); }
    [[nodiscard]] Text GetLoginBtnTextColor() const { return Get(LABEL_LOGIN_BUTTON_TEXT_COLOR); }
    [[nodiscard]] Text GetBackgroundImage() const { return Get(LABEL_BACKGROUND_IMAGE); }
    [[nodiscard]] Text GetPhoneNumberColor() const { return Get(LABEL_PHONE_NUMBER_COLOR); }
    [[nodiscard]] Text GetBackgroundColor() const { return Get(LABEL_BACKGROUND_COLOR); }
    [[nodiscard]] Text GetAlertContentViewColor() const { return Get(LABEL_ALERT_CONTENT_VIEW_COLOR); }
    [[nodiscard]] Text GetAlertBlurViewColor() const { return Get(LABEL_ALERT_BLUR_VIEW_COLOR); }

private:
    // An empty optional becomes a null value, which AddValue keeps as "" because addNull is set.
    // After SetLogoImage(std::nullopt) the key exists, Has is true and GetLogoImage gives ""
    // rather than nothing.
    OneClickLoginArgs& Set(const char* key, const Text& value) {
        AddValue(key, value ? Base::Value(*value) : Base::Value(), true);
        return *this;
    }
    // The std::nullopt default keeps a key never set apart from one set to empty text.
    [[nodiscard]] Text Get(const char* key) const { return GetString(key, std::nullopt); }
};

} // namespace NYX
