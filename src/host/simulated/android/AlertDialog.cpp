/*
 * Lets a test read and tap the alert dialogs that the application builds through Java calls.
 * Builder methods fill a Contents, Show copies it into a new dialog on top of a stack, and
 * TopAlertDialog and TapDialogButton work on the last one there. A dialog leaves the stack only
 * when one of its buttons is tapped.
 */
#include "host/simulated/android/AlertDialog.h"

#include "base/Immortal.h"
#include "base/text/Regex.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/StandIn.h"

namespace Simulated {
namespace {

constexpr std::string_view DialogClass = "android.app.AlertDialog";
constexpr std::string_view TextViewClass = "android.widget.TextView";
constexpr std::string_view SpannedClass = "android.text.SpannedString";
constexpr std::string_view ClassClass = "java.lang.Class";
// Used both for the static field "message" and in findViewById, so the id that the application
// reads is the one that finds the view.
constexpr int MessageViewId = 0x0102000B;

// The state of a builder and of a dialog alike; MessageView stays null in a builder, as Show makes
// it for the dialog.
struct Contents : AlertDialog {
    Java::Object PositiveListener;
    Java::Object NegativeListener;
    Java::Object MessageView;
};

struct OpenDialogs {
    std::mutex Mutex;
    std::vector<std::shared_ptr<Instance>> Stack;
};

OpenDialogs& TheDialogs() {
    static Base::Immortal<OpenDialogs> s_Dialogs;
    return *s_Dialogs;
}

template <class State>
std::shared_ptr<Instance> MakeWith(std::string_view className, State state) {
    const std::shared_ptr<Instance> object = Define(className).Make();
    object->With<State>([&](State& own) { own = std::move(state); });
    return object;
}

// Hands out a copy, so callers can go on using the contents after With has returned.
Contents ContentsOf(Instance& object) {
    return object.With<Contents>([](Contents& contents) { return contents; });
}

/// A builder method: it changes the contents and answers the builder.
template <class... Parameters>
Body Setter(void (*change)(Contents&, Parameters...)) {
    // The change is taken as a function pointer so that the Java parameters can be deduced from
    // it, which is why the lambdas passed in carry a unary plus.
    return [change](Instance& self, Parameters... arguments) {
        self.With<Contents>([&](Contents& contents) { change(contents, arguments...); });
        return self.Self();
    };
}

Java::Object Show(Contents& built) {
    // Works on a copy, so the builder is left as it was, and showing it twice gives two separate
    // dialogs.
    Contents contents = built;
    contents.MessageView = Define(TextViewClass).Make();
    const std::shared_ptr<Instance> dialog = MakeWith(DialogClass, std::move(contents));
    const std::lock_guard lock(TheDialogs().Mutex);
    return TheDialogs().Stack.emplace_back(dialog);
}

void DefineBuilder() {
    using Java::Object;
    Define("android.app.AlertDialog$Builder")
        .Constructor([](const Object& /*context*/) {})
        .Method("setTitle", Setter(+[](Contents& c, Object text) { c.Title = text.Call<std::string>("toString"); }))
        .Method("setMessage", Setter(+[](Contents& c, Object text) { c.Message = text.Call<std::string>("toString"); }))
        .Method("setCancelable", Setter(+[](Contents& c, bool cancelable) { c.Cancelable = cancelable; }))
        .Method("setPositiveButton", Setter(+[](Contents& c, std::string label, Object listener) {
                    c.PositiveLabel = std::move(label);
                    c.PositiveListener = std::move(listener);
                }))
        .Method("setNegativeButton", Setter(+[](Contents& c, std::string label, Object listener) {
                    c.NegativeLabel = std::move(label);
                    c.NegativeListener = std::move(listener);
                }))
        .Method("show", Show);
    Define(DialogClass).Method("findViewById", [](Contents& contents, int id) {
        return id == MessageViewId ? contents.MessageView : nullptr;
    });
}

void DefineText() {
    Define("android.R$id").StaticField("message", MessageViewId);
    Define("android.text.method.LinkMovementMethod").Singleton();
    // The view's whole state is the movement method it was given, null until one is set.
    Define(TextViewClass)
        .Method("setMovementMethod", [](Java::Object& held, const Java::Object& method) { held = method; })
        .Method("getMovementMethod", [](Java::Object& held) { return held; });
    Define(SpannedClass).Method("toString", [](std::string& text) { return text; });
    // Only tags are removed: "<b>Hi</b> you" becomes "Hi you", while an entity such as "&amp;"
    // stays as written.
    Define("android.text.Html").Static("fromHtml", [](const std::string& html, int /*flags*/) {
        return MakeWith(SpannedClass, Base::Regex("<[^>]*>").Replace(html, ""));
    });
}

// Stand-ins have no base classes, so every cast succeeds.
void DefineCasts() {
    Define(ClassClass)
        .Static("forName", [](const std::string& name) { return MakeWith(ClassClass, Java::Class(name)); })
        .Method("cast", [](const Java::Object& object) { return object; });
}

} // namespace

void InstallAlertDialog() {
    DefineBuilder();
    DefineText();
    DefineCasts();
}

std::optional<AlertDialog> TopAlertDialog() {
    const std::lock_guard lock(TheDialogs().Mutex);
    if (TheDialogs().Stack.empty()) {
        return std::nullopt;
    }
    Contents contents = ContentsOf(*TheDialogs().Stack.back());
    // The movement method lives in the text view, not in the contents, so it is asked for at the
    // time of the call: links count as tappable once the application has set one.
    contents.LinksCanBeTapped = static_cast<bool>(contents.MessageView.Call<Java::Object>("getMovementMethod"));
    return contents;
}

bool TapDialogButton(DialogButton button) {
    const std::lock_guard lock(TheDialogs().Mutex);
    if (TheDialogs().Stack.empty()) {
        return false;
    }
    const std::shared_ptr<Instance> dialog = TheDialogs().Stack.back();
    const Contents contents = ContentsOf(*dialog);
    const bool positive = button == DialogButton::Positive;
    // An empty label means that the dialog has no such button: nothing is tapped and the dialog
    // stays open.
    if ((positive ? contents.PositiveLabel : contents.NegativeLabel).empty()) {
        return false;
    }
    TheDialogs().Stack.pop_back();
    // Posted rather than called, because the lock is still held: a listener that shows another
    // dialog would need the same mutex in Show. With a null listener the dialog just closes, and
    // the tap still counts.
    Notify(positive ? contents.PositiveListener : contents.NegativeListener, "onClick", dialog->Self(), button);
    return true;
}

} // namespace Simulated
