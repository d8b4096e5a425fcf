#include "devtools/vexar/Records.h"

namespace Vexar {

const EvaluationResult EvaluationResult::Void{};

namespace {

template <class F>
std::string Describe(const std::exception_ptr& error, F describe) {
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return describe(caught);
    } catch (...) {
        return describe(std::runtime_error("Unknown error"));
    }
}

} // namespace

std::string EvaluationResult::ErrorMessage() const {
    return Describe(Exception, [](const std::exception& error) { return std::string(error.what()); });
}

std::string EvaluationResult::ErrorStackTrace() const {
    return Describe(Exception, [](const std::exception& error) {
        const auto* ours = dynamic_cast<const Base::Exception*>(&error);
        return ours && !dynamic_cast<const NonStackTraceException*>(ours) ? ours->StackTrace() : std::string();
    });
}

std::string EvaluationResult::ToString() const {
    if (Value.IsNull()) {
        return "null";
    }
    if (const auto* text = Value.Get<std::string>()) {
        return "\"" + *text + "\"";
    }
    // Replies are written after the evaluation: a value whose own text fails is shown by its type instead.
    try {
        return Vexar::ToText(Value);
    } catch (...) {
        return FullNameOf(Value.GetType());
    }
}

bool TypeOrNamespace::IsEmpty() const noexcept {
    return (!Namespace || Namespace->empty()) && (!ToBindName || ToBindName->empty()) && Types.empty();
}

std::string TypeOrNamespace::ToString() const {
    if (Namespace && !Namespace->empty()) {
        return "<Namespace: " + *Namespace + ">";
    }
    return Types.empty() ? "Unknown" : FullNameOf(Types.front());
}

NoLoadedTypeException::NoLoadedTypeException(const std::string& name)
    : NonStackTraceException("Type '" + name +
                             "' not found: no module loaded so far defines it. Check the name; a game's own types are "
                             "there only once the client has loaded the game's code, after the login.") {}

void ThrowNull(std::string_view what) {
    throw Base::NullReferenceException(std::string(what) + " has no value.");
}

} // namespace Vexar
