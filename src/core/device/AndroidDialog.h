// The system's alert dialog. A failure on the Java side reaches the caller.
#pragma once

#include "platform/java/Proxy.h"

#include <functional>
#include <memory>
#include <string_view>

namespace KVN::UI {

class AndroidUtils {
public:
    [[nodiscard]] static Java::Object CastToJavaObject(const Java::Object& source, std::string_view className);
    [[nodiscard]] static Java::Object ToJavaString(std::string_view str);
};

class DialogClickListener final : public Java::Proxy {
public:
    explicit DialogClickListener(std::function<void()> onClick = {});

    /// Runs on Android's UI thread, so set it before the dialog is shown.
    std::function<void()> action;
};

class AlertDialogBuilder {
public:
    explicit AlertDialogBuilder(const Java::Object& context);

    AlertDialogBuilder& SetTitle(std::string_view title);
    AlertDialogBuilder& SetMessage(std::string_view message, bool html);
    void SetHtmlMessage(std::string_view message);
    AlertDialogBuilder& SetCancelable(bool cancelable);
    /// A button without a name is not shown.
    AlertDialogBuilder& SetPositiveButton(std::string_view name, const std::shared_ptr<DialogClickListener>& listener);
    AlertDialogBuilder& SetNegativeButton(std::string_view name, const std::shared_ptr<DialogClickListener>& listener);
    /// `withHtml` lets the links in the message be tapped.
    void Show(bool withHtml);

private:
    template <class... Args>
    AlertDialogBuilder& Set(std::string_view setter, const Args&... arguments);

    Java::Object m_Builder;
};

class AndroidDialog {
public:
    /// Only its buttons close it. The actions run on Android's UI thread, not on the main thread.
    static void ShowDialog(std::string_view title, std::string_view msg, std::string_view strConfirm,
                           std::string_view strCancel, std::function<void()> confirmAction,
                           std::function<void()> cancelAction, bool withHtml = false);
};

} // namespace KVN::UI
