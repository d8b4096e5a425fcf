/*
 * Records raw return addresses when an exception is made and turns them into names only when text
 * is asked for, so an error that nobody prints costs no symbol lookup. Describe joins type,
 * message and that stack text, and ReportUnhandled hands the error to the installed sink or writes
 * its description to stderr. The sink pointer is shared between threads and therefore atomic.
 */
#include "base/Exception.h"

#include "base/TypeName.h"
#include "base/text/Escape.h"

#include <fmt/format.h>

#include <atomic>
#include <dlfcn.h>
#include <execinfo.h>
#include <span>

namespace Base {
namespace {

std::atomic<UnhandledSink> s_UnhandledSink{nullptr};

std::string Symbolize(std::span<void* const> frames, size_t skip) {
    std::string text;
    // Clamped because subspan with an offset past the end is undefined; a large skip gives empty
    // text.
    for (void* frame : frames.subspan(std::min(skip, frames.size()))) {
        // Functions with internal linkage have no name at run time; their callers say enough.
        Dl_info info{};
        if (dladdr(frame, &info) != 0 && info.dli_sname != nullptr) {
            text += fmt::format("{}  at {}", text.empty() ? "" : "\n", Demangle(info.dli_sname));
        }
    }
    return text;
}

} // namespace

Exception::Exception(std::string message, uint32_t code) : m_Message(std::move(message)), m_Code(code), m_Frames{} {
    m_FrameCount = backtrace(m_Frames.data(), static_cast<int>(m_Frames.size()));
}

std::string Exception::TypeName() const {
    return ShortTypeName(typeid(*this));
}

std::string Exception::StackTrace() const {
    // Frame 0 is the Exception constructor itself, so it is dropped.
    return Symbolize(std::span(m_Frames).first(static_cast<size_t>(m_FrameCount)), 1);
}

std::string Describe(const std::exception& error) {
    std::string text = fmt::format("{}: {}", ShortTypeName(typeid(error)), error.what());
    if (const auto* ours = dynamic_cast<const Exception*>(&error)) {
        if (const std::string stack = ours->StackTrace(); !stack.empty()) {
            text += "\n" + stack;
        }
    }
    return text;
}

std::string Describe(const std::exception_ptr& error) {
    try {
        // Rethrowing a null pointer is undefined, so a null error gives empty text.
        if (error) {
            std::rethrow_exception(error);
        }
        return {};
    } catch (const std::exception& known) {
        return Describe(known);
    } catch (...) {
        return "Unknown exception";
    }
}

std::string CurrentStackTrace(int skip) {
    std::array<void*, 48> frames{};
    const int count = backtrace(frames.data(), static_cast<int>(frames.size()));
    // One more than asked, for this function's own frame: skip 0 starts at the caller.
    return Symbolize(std::span(frames).first(static_cast<size_t>(count)), static_cast<size_t>(skip) + 1);
}

void ReportUnhandled(const std::exception_ptr& error) noexcept {
    // Loaded once, so that a concurrent SetUnhandledSink cannot make it null between the test and
    // the call.
    if (const auto sink = s_UnhandledSink.load()) {
        sink(error);
    } else {
        // The message may carry what a peer sent.
        const std::string line = "Unhandled " + EscapedLines(Describe(error)) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

UnhandledSink SetUnhandledSink(UnhandledSink sink) noexcept {
    return s_UnhandledSink.exchange(sink);
}

} // namespace Base
