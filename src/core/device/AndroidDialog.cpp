#include "core/device/AndroidDialog.h"

namespace KVN::UI {

Java::Object AndroidUtils::CastToJavaObject(const Java::Object& source, std::string_view className) {
    const auto type = Java::Class("java.lang.Class").CallStatic<Java::Object>("forName", className);
    return type.Call<Java::Object>("cast", source);
}

Java::Object AndroidUtils::ToJavaString(std::string_view str) {
    return Java::New("java.lang.String", str);
}

DialogClickListener::DialogClickListener(std::function<void()> onClick)
    : Proxy("android.content.DialogInterface$OnClickListener"), action(std::move(onClick)) {
    On("onClick", [this](const Java::Object& /*dialog*/, int /*which*/) {
        if (const std::function<void()> run = action) {
            run();
        }
    });
}

AlertDialogBuilder::AlertDialogBuilder(const Java::Object& context)
    : m_Builder(Java::New("android.app.AlertDialog$Builder", context)) {}

template <class... Args>
AlertDialogBuilder& AlertDialogBuilder::Set(std::string_view setter, const Args&... arguments) {
    m_Builder.Call(setter, arguments...);
    return *this;
}

AlertDialogBuilder& AlertDialogBuilder::SetTitle(std::string_view title) {
    return Set("setTitle", AndroidUtils::ToJavaString(title));
}

AlertDialogBuilder& AlertDialogBuilder::SetMessage(std::string_view message, bool html) {
    if (html) {
        SetHtmlMessage(message);
        return *this;
    }
    return Set("setMessage", AndroidUtils::ToJavaString(message));
}

void AlertDialogBuilder::SetHtmlMessage(std::string_view message) {
    constexpr int NoFlags = 0;
    const Java::Class html("android.text.Html");
    Set("setMessage", html.CallStatic<Java::Object>("fromHtml", AndroidUtils::ToJavaString(message), NoFlags));
}

AlertDialogBuilder& AlertDialogBuilder::SetCancelable(bool cancelable) {
    return Set("setCancelable", cancelable);
}

AlertDialogBuilder& AlertDialogBuilder::SetPositiveButton(std::string_view name,
                                                          const std::shared_ptr<DialogClickListener>& listener) {
    return Set("setPositiveButton", AndroidUtils::ToJavaString(name), listener);
}

AlertDialogBuilder& AlertDialogBuilder::SetNegativeButton(std::string_view name,
                                                          const std::shared_ptr<DialogClickListener>& listener) {
    return Set("setNegativeButton", AndroidUtils::ToJavaString(name), listener);
}

void AlertDialogBuilder::Show(bool withHtml) {
    const auto dialog = m_Builder.Call<Java::Object>("show");
    if (!withHtml) {
        return;
    }
    const auto view = dialog.Call<Java::Object>("findViewById", Java::Class("android.R$id").GetStatic<int>("message"));
    const Java::Object text = AndroidUtils::CastToJavaObject(view, "android.widget.TextView");
    const Java::Class links("android.text.method.LinkMovementMethod");
    text.Call("setMovementMethod", links.CallStatic<Java::Object>("getInstance"));
}

void AndroidDialog::ShowDialog(std::string_view title, std::string_view msg, std::string_view strConfirm,
                               std::string_view strCancel, std::function<void()> confirmAction,
                               std::function<void()> cancelAction, bool withHtml) {
    AlertDialogBuilder(Java::CurrentActivity())
        .SetTitle(title)
        .SetMessage(msg, withHtml)
        .SetPositiveButton(strConfirm, std::make_shared<DialogClickListener>(std::move(confirmAction)))
        .SetNegativeButton(strCancel, std::make_shared<DialogClickListener>(std::move(cancelAction)))
        .SetCancelable(false)
        .Show(withHtml);
}

} // namespace KVN::UI
