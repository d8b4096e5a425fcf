#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace KVN {

/// An immutable text that its copies share. It may be absent, which is not the same as empty but reads as empty.
class SharedString {
public:
    SharedString() noexcept = default;
    explicit SharedString(std::string text) : m_Text(std::make_shared<const std::string>(std::move(text))) {}
    /// The text's shared part comes from `allocator`.
    template <class Allocator>
    SharedString(std::string text, const Allocator& allocator)
        : m_Text(std::allocate_shared<const std::string>(allocator, std::move(text))) {}

    [[nodiscard]] bool IsNull() const noexcept { return !m_Text; }
    [[nodiscard]] const std::string& ToString() const noexcept {
        static const std::string s_Empty;
        return m_Text ? *m_Text : s_Empty;
    }
    operator std::string_view() const noexcept { return ToString(); }

    friend bool operator==(const SharedString& a, std::string_view b) noexcept { return a.ToString() == b; }
    friend bool operator==(const SharedString& a, const SharedString& b) noexcept {
        return a.IsNull() == b.IsNull() && a.ToString() == b.ToString();
    }

private:
    std::shared_ptr<const std::string> m_Text;
};

} // namespace KVN
