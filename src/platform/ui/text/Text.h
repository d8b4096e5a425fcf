#pragma once

#include "platform/ui/graphics/Graphic.h"
#include "platform/ui/layout/LayoutInterfaces.h"
#include "platform/ui/text/TextGenerator.h"

namespace Engine {

/// Draws a text. The mesh has the generator's four vertices for each character record, in canvas units.
class Text : public Graphic, public ILayoutElement {
public:
    /// What is shown and measured is what GetText answers, so an override may work it out afresh on each call.
    [[nodiscard]] virtual std::string GetText() { return m_Text; }
    virtual void SetText(std::string text);

    /// The default font while none is set.
    [[nodiscard]] Ref<Font> GetFont() const;
    void SetFont(Font* font);
    [[nodiscard]] int FontSize() const noexcept { return m_FontSize; }
    void SetFontSize(int size) { SetSetting(m_FontSize, size); }
    [[nodiscard]] FontStyle GetFontStyle() const noexcept { return m_FontStyle; }
    void SetFontStyle(FontStyle style) { SetSetting(m_FontStyle, style); }
    [[nodiscard]] TextAnchor Alignment() const noexcept { return m_Alignment; }
    void SetAlignment(TextAnchor alignment) { SetSetting(m_Alignment, alignment); }
    [[nodiscard]] float LineSpacing() const noexcept { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { SetSetting(m_LineSpacing, spacing); }
    [[nodiscard]] bool SupportRichText() const noexcept { return m_RichText; }
    void SetSupportRichText(bool support) { SetSetting(m_RichText, support); }
    [[nodiscard]] HorizontalWrapMode HorizontalOverflow() const noexcept { return m_HorizontalOverflow; }
    void SetHorizontalOverflow(HorizontalWrapMode mode) { SetSetting(m_HorizontalOverflow, mode); }
    [[nodiscard]] VerticalWrapMode VerticalOverflow() const noexcept { return m_VerticalOverflow; }
    void SetVerticalOverflow(VerticalWrapMode mode) { SetSetting(m_VerticalOverflow, mode); }
    /// Takes the largest size between the two limits at which the text fits.
    [[nodiscard]] bool BestFit() const noexcept { return m_BestFit; }
    void SetBestFit(bool bestFit) { SetSetting(m_BestFit, bestFit); }
    [[nodiscard]] int BestFitMinSize() const noexcept { return m_MinSize; }
    void SetBestFitMinSize(int size) { SetSetting(m_MinSize, size); }
    [[nodiscard]] int BestFitMaxSize() const noexcept { return m_MaxSize; }
    void SetBestFitMaxSize(int size) { SetSetting(m_MaxSize, size); }

    /// The generator's pixels to a canvas unit.
    [[nodiscard]] float PixelsPerUnit() const;
    [[nodiscard]] TextGenerationSettings GetGenerationSettings(Vector2 extents) const;
    /// The generator that fills the mesh, and another for measuring.
    [[nodiscard]] TextGenerator& CachedTextGenerator() noexcept { return m_Generator; }
    [[nodiscard]] TextGenerator& CachedTextGeneratorForLayout() noexcept { return m_LayoutGenerator; }

    [[nodiscard]] Ref<Texture> MainTexture() override;
    [[nodiscard]] float PreferredWidth() override;
    [[nodiscard]] float PreferredHeight() override;
    void Rebuild(CanvasUpdate stage) override;

    static void RegisterType();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnCanvasHierarchyChanged() override;
    void OnPopulateMesh(VertexBuilder& mesh) override;

    /// While set, a rebuild of the glyph texture does not call SetVerticesDirty. A mesh that it left stale is still
    /// refilled before it is drawn.
    bool m_IgnoreFontTextureRebuild = false;

private:
    template <class T>
    void SetSetting(T& field, const T& value) {
        if (Change(field, value)) {
            SetVerticesDirty();
            SetLayoutDirty();
        }
    }

    static void OnFontTextureRebuilt();

    std::string m_Text;
    Ref<Font> m_Font;
    int m_FontSize = 14;
    FontStyle m_FontStyle = FontStyle::Normal;
    TextAnchor m_Alignment = TextAnchor::UpperLeft;
    float m_LineSpacing = 1;
    bool m_RichText = true;
    HorizontalWrapMode m_HorizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode m_VerticalOverflow = VerticalWrapMode::Truncate;
    bool m_BestFit = false;
    int m_MinSize = 10;
    int m_MaxSize = 40;
    TextGenerator m_Generator;
    TextGenerator m_LayoutGenerator;
    bool m_HasStaleGlyphs = false;
};

} // namespace Engine
