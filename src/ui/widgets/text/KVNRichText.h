#pragma once

#include "base/Event.h"
#include "platform/ui/input/EventHandlers.h"
#include "ui/widgets/text/InlineRecords.h"
#include "ui/widgets/text/KVNText.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace KVN::UI {

class KVNTextManager;
struct SpriteInforGroup;

/// A text with inline sprites ("[1#smile]"), emoji (sprites of pack 0) and links ("[-2#terms]"). Tags are converted
/// only below a KVNTextManager, whose graphics draw the sprites; a tag that names no sprite is shown as it stands.
class KVNRichText : public KVNText, public Engine::IPointerClickHandler {
public:
    /// The link's name and id.
    using HrefClickEvent = Base::Event<const std::string&, int>;

    static constexpr std::string_view EmojiStartTag = "[0#";
    static constexpr std::string_view EmojiEndTag = "]";
    static constexpr int EmojiPackID = 0;
    static constexpr size_t EmojiOnlyCount = 6;

    HrefClickEvent OnHrefClick;
    bool WithoutUnderLine = false;
    /// Links keep the text's colour, and get no brackets.
    bool KeepColor = false;
    /// White stands for the colour of the link.
    Engine::Color UnderLineColor = Engine::Color::White();
    float emojiScaleFactor = 1;

    /// The markup that is displayed.
    [[nodiscard]] std::string GetText() override;
    void SetText(std::string text) override;
    /// What the markup was made from.
    [[nodiscard]] const std::string& InputText() const noexcept { return m_BaseText; }
    /// The text is nothing but links and at most EmojiOnlyCount sprites, none of them from the emoji pack.
    [[nodiscard]] bool EmojiOnly() const noexcept { return m_EmojiOnly; }
    [[nodiscard]] std::span<const SpriteTagInfo> Sprites() const noexcept { return m_SpriteInfo; }
    [[nodiscard]] std::span<const HrefInfo> Links() const noexcept { return m_ListHrefInfos; }

    /// Converts the text again, as is needed after a change of KeepColor, the scale or the packs.
    void Rebuild();
    using KVNText::Rebuild;
    void SetVerticesDirty() override;

    /// The longest end of the text that is narrower than the rectangle, and at least its last character.
    [[nodiscard]] std::string GetVisibleRichTextRightToLeftInRect(std::string_view inputText, const Engine::Rect& rect);

    void OnPointerClick(Engine::PointerEventData& event) override;

    static void RegisterType();

protected:
    void OnEnable() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDisable() override;
    void OnPopulateMesh(Engine::VertexBuilder& mesh) override;

private:
    void Convert(std::string baseText);
    void ConvertTags(std::u16string_view input);
    void AppendLink(std::u16string& markup, int id, std::u16string_view name);
    void AppendSprite(std::u16string& markup, int pack, std::string name, const SpriteInforGroup& group);
    void FindTextManager();

    /// Answers how many sprites, from the first on, were laid out.
    size_t PlaceSprites(Engine::VertexBuilder& mesh);
    void PlaceLinks(Engine::VertexBuilder& mesh);
    void DrawHrefUnderline(Engine::VertexBuilder& mesh);
    void UpdateDrawSprite(std::span<const SpriteTagInfo> placed);

    std::string m_BaseText;
    std::string m_Markup;
    bool m_EmojiOnly = false;
    Engine::Ref<KVNTextManager> m_InlineManager;
    std::vector<SpriteTagInfo> m_SpriteInfo;
    std::vector<HrefInfo> m_ListHrefInfos;
    /// The packs that hold sprites of this text.
    std::vector<int> m_LastRenderIndices;
    Engine::Vector3 m_OriginalPos{0};
    Engine::Vector3 m_OriginalScale{0};
    Engine::Quaternion m_OriginalRotation{0, 0, 0, 0};
};

} // namespace KVN::UI
