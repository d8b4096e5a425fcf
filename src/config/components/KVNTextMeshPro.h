#pragma once

#include "config/rtl/RTLSupport.h"
#include "platform/ui/text/TextMesh.h"

#include <string>

namespace KVN::UI {

/// A text mesh that rewrites each Arabic text it is given for right-to-left display, whatever the language.
template <class Mesh>
class RightToLeftTextMesh : public Mesh {
public:
    void SetText(std::string text) override { Mesh::SetText(GetOutputText(std::move(text))); }

    [[nodiscard]] std::string GetOutputText(std::string inputText) {
        if (!Localization::RTLSupport::HasArabic(inputText)) {
            return inputText;
        }
        if (inputText != m_cachedInputText) {
            m_cachedOutputText = Localization::RTLSupport::Fix(inputText);
            m_cachedInputText = std::move(inputText);
        }
        return m_cachedOutputText;
    }

private:
    std::string m_cachedInputText;
    std::string m_cachedOutputText;
};

class KVNTextMeshPro : public RightToLeftTextMesh<Engine::WorldTextMesh> {};
class KVNTextMeshProUGUI : public RightToLeftTextMesh<Engine::CanvasTextMesh> {};

} // namespace KVN::UI
