/*
 * Turns the ABI's mangled type names into dotted ones: FullTypeName demangles and rewrites the
 * text, and ShortTypeName filters that result down to its last part.
 */
#include "base/TypeName.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace Base {
namespace {

void Replace(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes past the inserted text, so a replacement that contains `from` is not
    // matched again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

} // namespace

std::string Demangle(const char* symbol) {
    const std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(symbol, nullptr, nullptr, nullptr),
                                                               &std::free);
    return readable ? readable.get() : symbol;
}

std::string FullTypeName(const std::type_info& type) {
    std::string name = Demangle(type.name());
    Replace(name, "(anonymous namespace)::", "");
    Replace(name, "::", ".");
    return name;
}

std::string ShortTypeName(const std::type_info& type) {
    std::string name;
    int depth = 0;
    // For "A.B<C.D>" the dot at depth 0 drops "A", the one inside the brackets is ignored, and "B"
    // is left.
    for (const char c : FullTypeName(type)) {
        if (c == '<' || c == '>') {
            depth += c == '<' ? 1 : -1;
        } else if (depth == 0 && c == '.') {
            name.clear();
        } else if (depth == 0) {
            name += c;
        }
    }
    return name;
}

} // namespace Base
