/*
 * Turns a source text with bracketed tags into markup, where a sprite becomes a quad tag and a
 * link a run of text, and notes the mesh vertices that they will take. Once the base class has
 * built the mesh, those places serve to read the sprites' corners and the links' boxes back out of
 * it. The sprites then go to the manager pack by pack, while the boxes carry the underlines and
 * catch the clicks. The vertex numbers hold only for the markup they were made with, so a
 * conversion has to come before the mesh.
 */
#include "ui/widgets/text/KVNRichText.h"

#include "base/ErrorText.h"
#include "base/ScopeExit.h"
#include "base/reflect/Class.h"
#include "base/text/Utf.h"
#include "config/text/InlineTag.h"
#include "core/log/D.h"
#include "core/pools/Pool.h"
#include "platform/render/Camera.h"
#include "platform/ui/canvas/RectUtility.h"
#include "ui/widgets/text/Foundation.h"
#include "ui/widgets/text/KVNTextManager.h"
#include "ui/widgets/text/Utility.h"

#include <fmt/format.h>

#include <algorithm>

namespace KVN::UI {

using namespace Engine;

namespace {

// The generator gives every UTF-16 unit a quad, markup included, so a place in the markup is a place in the mesh.
constexpr int VerticesPerUnit = 4;

constexpr std::u16string_view LinkOpening = u"<color=#3E9C1A>[";
constexpr std::u16string_view LinkClosing = u"]</color>";
constexpr Color32 LinkColor{0x3E, 0x9C, 0x1A, 0xFF};
constexpr float UnderlineShareOfFontSize = 0.2f;
constexpr float SameColorDistanceSquared = 1e-10f;
// The dot product of two unit quaternions is the cosine of half the angle between them, so this
// lets turns below about 0.16 degrees pass.
constexpr float SameRotationDot = 0.999999f;

int NextVertex(const std::u16string& markup) {
    return static_cast<int>(markup.size()) * VerticesPerUnit;
}

std::u16string_view NameOf(const InlineTag& tag, std::u16string_view text) {
    return text.substr(tag.NameStart, tag.NameLength());
}

bool IsWhite(Color color) {
    const Vector4 distance = Vector4(color.R, color.G, color.B, color.A) - 1.0f;
    return glm::dot(distance, distance) < SameColorDistanceSquared;
}

Rect BoundsOf(std::span<const Vertex> vertices) {
    Vector2 min(vertices.front().Position);
    Vector2 max = min;
    for (const Vertex& vertex : vertices) {
        min = glm::min(min, Vector2(vertex.Position));
        max = glm::max(max, Vector2(vertex.Position));
    }
    return Rect::FromMinMax(min, max);
}

/// A run of the source text that is shown as one picture.
struct SpriteSpan {
    size_t Start = 0;
    size_t End = 0;
    float Width = 0;
};

std::vector<SpriteSpan> FindSpriteSpans(std::u16string_view text, bool havePacks) {
    const auto widthOf = [&](int pack, std::string_view name) {
        const SpriteInforGroup* group = havePacks ? KVNTextManager::FindGroup(pack, name) : nullptr;
        return group ? group->Size * group->Width : 0;
    };
    std::vector<SpriteSpan> spans;
    for (auto tag = InlineTag::Find(text); tag; tag = InlineTag::Find(text, tag->End)) {
        if (!tag->IsLink()) {
            spans.push_back({tag->Start, tag->End, widthOf(tag->Number, Base::ToUtf8(NameOf(*tag, text)))});
        }
    }
    const auto tags = std::ssize(spans);
    for (const Foundation::EmojiCodePoint& emoji : Foundation::FindEmoji(text)) {
        const auto start = static_cast<size_t>(emoji.FirstPointIndex);
        spans.push_back({start, start + static_cast<size_t>(emoji.Length),
                         widthOf(KVNRichText::EmojiPackID, fmt::format("{:X}", emoji.EmojiPoint))});
    }
    // The merge relies on tags and emoji being sorted by their ends already. The caller takes
    // spans off the back as it walks the text from its end.
    std::ranges::inplace_merge(spans, spans.begin() + tags, {}, &SpriteSpan::End);
    return spans;
}

// Needs an end of at least 1, as 0 would wrap around. A surrogate pair is stepped over whole: from
// 5 it goes to 3 over a pair, otherwise to 4.
size_t StartOfCharacterBefore(std::u16string_view text, size_t end) {
    const bool isPair = end >= 2 && Base::IsLowSurrogate(text[end - 1]) && Base::IsHighSurrogate(text[end - 2]);
    return end - (isPair ? 2 : 1);
}

float AdvanceOf(std::u16string_view character, TextGenerator& generator, const TextGenerationSettings& settings) {
    generator.Populate(Base::ToUtf8(character), settings);
    float advance = 0;
    for (const CharInfo& unit : generator.Characters()) {
        advance += unit.CharWidth;
    }
    return advance;
}

} // namespace

// The base text can change without SetText, for instance by a new key, so a mere read may convert
// anew and replace the sprite and link lists.
std::string KVNRichText::GetText() {
    if (std::string baseText = KVNText::GetText(); baseText != m_BaseText) {
        Convert(std::move(baseText));
    }
    return m_Markup;
}

void KVNRichText::SetText(std::string text) {
    if (text != KVNText::GetText()) {
        KVNText::SetText(std::move(text));
    } else if (text.empty()) {
        return;
    }
    // Convert leaves this flag alone unless it reaches ConvertTags, so a plain text would keep the
    // answer of the one before.
    m_EmojiOnly = false;
    const std::string before = std::move(m_Markup);
    Convert(KVNText::GetText());
    // The same source gives other markup once a pack has arrived or a setting was changed.
    if (m_Markup != before) {
        SetVerticesDirty();
        SetLayoutDirty();
    }
}

// Skips SetText's comparison of the markup: a sprite's offsets and UVs are kept beside the markup
// and can change while it stays equal.
void KVNRichText::Rebuild() {
    Convert(KVNText::GetText());
    SetVerticesDirty();
    SetLayoutDirty();
}

// The sprite graphics draw what this text hands over, and being given a new mesh does not mark
// them, so they are marked along with the text.
void KVNRichText::SetVerticesDirty() {
    KVNText::SetVerticesDirty();
    if (m_InlineManager) {
        m_InlineManager->IterateAllSpriteGraphic(&KVNSpriteGraphic::SetVerticesDirty);
    }
}

// Takes its argument by value, as OnEnable passes m_BaseText itself. Emoji become tags of pack 0
// before the other tags are looked at, so ConvertTags can treat both alike.
void KVNRichText::Convert(std::string baseText) {
    m_BaseText = std::move(baseText);
    m_SpriteInfo.clear();
    m_ListHrefInfos.clear();
    m_Markup = Foundation::ReplaceEmojiInStringWithTag(m_BaseText, EmojiStartTag, EmojiEndTag);
    if (m_Markup.empty()) {
        return;
    }
    if (const auto parent = GetTransform()->Parent(); parent && !m_InlineManager) {
        m_InlineManager = parent->GetComponentInParent<KVNTextManager>(true);
    }
    if (m_InlineManager && m_Markup.find('[') != std::string::npos) {
        ConvertTags(Base::ToUtf16(m_Markup));
    }
}

// Take "Hi [1#smile] [9#x]" with its 18 units, where pack 1 has a smile and pack 9 has no x. The
// first tag covers 3 to 12 and becomes a quad; the second is passed over, and is copied with the
// rest from 12 on. As 9 of 18 units were converted, the text does not count as EmojiOnly.
void KVNRichText::ConvertTags(std::u16string_view input) {
    std::u16string markup;
    size_t copied = 0;
    size_t converted = 0;
    for (auto tag = InlineTag::Find(input); tag; tag = InlineTag::Find(input, tag->End)) {
        std::string name = Base::ToUtf8(NameOf(*tag, input));
        const SpriteInforGroup* group = tag->IsLink() ? nullptr : KVNTextManager::FindGroup(tag->Number, name);
        if (!tag->IsLink() && !group) {
            continue;
        }
        // Has to be added before the tag's own markup, as AppendSprite and AppendLink read their
        // vertex from the length so far.
        markup += input.substr(copied, tag->Start - copied);
        if (group) {
            AppendSprite(markup, tag->Number, std::move(name), *group);
        } else {
            AppendLink(markup, -tag->Number, NameOf(*tag, input));
        }
        copied = tag->End;
        converted += tag->Length();
    }
    markup += input.substr(copied);
    m_Markup = Base::ToUtf8(markup);
    m_EmojiOnly = converted == input.size() && m_SpriteInfo.size() <= EmojiOnlyCount &&
                  std::ranges::count(m_SpriteInfo, EmojiPackID, &SpriteTagInfo::id) == 0;
}

// The places are taken inside the brackets, which are thus neither underlined nor clickable. A
// link "terms" at the start of the markup follows 16 units of opening and gets vertices 64 to 84;
// with KeepColor it gets 0 to 20.
void KVNRichText::AppendLink(std::u16string& markup, int id, std::u16string_view name) {
    markup += KeepColor ? u"" : LinkOpening;
    const int start = NextVertex(markup);
    markup += name;
    m_ListHrefInfos.push_back({id, start, NextVertex(markup), Base::ToUtf8(name), {}});
    markup += KeepColor ? u"" : LinkClosing;
}

void KVNRichText::AppendSprite(std::u16string& markup, int pack, std::string name, const SpriteInforGroup& group) {
    SpriteTagInfo& sprite = m_SpriteInfo.emplace_back(
        SpriteTagInfo{.index = NextVertex(markup),
                      .id = pack,
                      .tag = std::move(name),
                      .size = {group.Size * group.Width, group.Size},
                      .xOffset = group.Width * static_cast<float>(group.XOffset) * emojiScaleFactor,
                      .yOffset = group.Width * static_cast<float>(group.YOffset) * emojiScaleFactor});
    // The group needs a first sprite with a UV for each corner; at() throws when one is missing.
    for (size_t corner = 0; corner < sprite.uvs.size(); ++corner) {
        sprite.uvs[corner] = group.ListSpriteInfor.at(0).Uv.at(corner);
    }
    markup += Base::ToUtf16(fmt::format("<quad size={} width={} />", group.Size * emojiScaleFactor, group.Width));
}

// The underlines need the boxes from PlaceLinks, and come last because they are added behind the
// text's own quads, where they shift no vertex that was noted.
void KVNRichText::OnPopulateMesh(VertexBuilder& mesh) {
    KVNText::OnPopulateMesh(mesh);
    const Base::ScopeExit restore(
        [this, saved = std::exchange(m_IgnoreFontTextureRebuild, true)] { m_IgnoreFontTextureRebuild = saved; });
    const size_t placed = PlaceSprites(mesh);
    PlaceLinks(mesh);
    DrawHrefUnderline(mesh);
    UpdateDrawSprite(Sprites().first(placed));
}

size_t KVNRichText::PlaceSprites(VertexBuilder& mesh) {
    const int laidOut = CachedTextGenerator().VisibleCharacterCount() * VerticesPerUnit;
    const Transform& space = *GetTransform();
    size_t placed = 0;
    for (SpriteTagInfo& sprite : m_SpriteInfo) {
        // The list is in the order of the markup, so the first sprite past the laid out part ends
        // the loop: with 30 visible units, vertex 120 is the first one out.
        if (sprite.index >= laidOut) {
            break;
        }
        int index = sprite.index;
        for (Vector3& corner : sprite.positions) {
            Vertex& vertex = mesh.At(index++);
            // One point for all four corners keeps the text's own quad from showing a piece of the
            // font texture.
            vertex.UV0 = {0, 0};
            corner = Utility::TransformPoint2World(space, vertex.Position) + Vector3(sprite.xOffset, sprite.yOffset, 0);
        }
        ++placed;
    }
    return placed;
}

// Lines are told apart by their height: a link that begins at the left edge has nothing further left on its next line.
void KVNRichText::PlaceLinks(VertexBuilder& mesh) {
    const std::span<const CharInfo> units = CachedTextGenerator().Characters();
    for (HrefInfo& link : m_ListHrefInfos) {
        link.boxes.clear();
        const auto end = static_cast<size_t>(link.endIndex / VerticesPerUnit);
        // A link that was cut off gets no boxes, and so neither an underline nor clicks.
        if (end >= units.size()) {
            continue;
        }
        auto first = static_cast<size_t>(link.startIndex / VerticesPerUnit);
        for (size_t next = first + 1; next <= end; ++next) {
            // Closes a box at a change of height or at the link's end. Units 16 to 21 with a new
            // line at 19 give vertices 64 to 76 and 76 to 84.
            if (next == end || units[next].CursorPos.y != units[first].CursorPos.y) {
                link.boxes.push_back(
                    BoundsOf(mesh.Vertices().subspan(first * VerticesPerUnit, (next - first) * VerticesPerUnit)));
                first = next;
            }
        }
    }
}

void KVNRichText::DrawHrefUnderline(VertexBuilder& mesh) {
    if (WithoutUnderLine || m_ListHrefInfos.empty()) {
        return;
    }
    const auto generator = KVN::Utility::Pool<TextGenerator>::Borrow();
    generator->Populate("_", GetGenerationSettings(GetRectTransform()->GetRect().Size()));
    const Color32 automatic = KeepColor ? Color32::From(GetColor()) : LinkColor;
    std::array<Vertex, VerticesPerUnit> quad;
    std::ranges::copy(generator->Vertices().first<VerticesPerUnit>(), quad.begin());
    // Only the glyph's middle column is stretched: its soft ends would fade the line out under the outer letters.
    const float middle = (quad[0].UV0.x + quad[1].UV0.x) / 2;
    for (Vertex& vertex : quad) {
        vertex.UV0.x = middle;
        vertex.Tint = IsWhite(UnderLineColor) ? automatic : Color32::From(UnderLineColor);
    }
    const float thickness = UnderlineShareOfFontSize * static_cast<float>(FontSize());
    for (const HrefInfo& link : m_ListHrefInfos) {
        for (const Rect& box : link.boxes) {
            // The strip hangs below the box: at font size 20 and a box whose Y is 10, it reaches
            // from 10 down to 6.
            quad[0].Position = {box.X, box.Y, 0};
            quad[1].Position = {box.XMax(), box.Y, 0};
            quad[2].Position = {box.XMax(), box.Y - thickness, 0};
            quad[3].Position = {box.X, box.Y - thickness, 0};
            mesh.AddQuad(quad);
        }
    }
}

void KVNRichText::UpdateDrawSprite(std::span<const SpriteTagInfo> placed) {
    if (!m_InlineManager) {
        m_LastRenderIndices.clear();
        return;
    }
    // Packs drawn last time but absent now are withdrawn, or their old sprites would stay. After
    // packs 1 and 3, a text with sprites of 1, 1 and 2 withdraws 3, then hands over 1 with two
    // sprites and 2 with one.
    for (const int pack : m_LastRenderIndices) {
        if (std::ranges::find(placed, pack, &SpriteTagInfo::id) == placed.end()) {
            m_InlineManager->UpdateTextInfo(*this, pack, std::nullopt);
        }
    }
    m_LastRenderIndices.clear();
    for (const SpriteTagInfo& sprite : placed) {
        if (std::ranges::find(m_LastRenderIndices, sprite.id) != m_LastRenderIndices.end()) {
            continue;
        }
        m_LastRenderIndices.push_back(sprite.id);
        const auto ofPack = KVN::Utility::ListPool<SpriteTagInfo>::Borrow();
        std::ranges::copy_if(placed, std::back_inserter(*ofPack),
                             [&](const SpriteTagInfo& other) { return other.id == sprite.id; });
        m_InlineManager->UpdateTextInfo(*this, sprite.id, *ofPack);
    }
    m_InlineManager->UpdateRenderIndicesNew();
}

void KVNRichText::OnPointerClick(PointerEventData& event) {
    const auto point = RectUtility::ScreenToLocalPoint(*GetRectTransform(), event.Position, event.PressEventCamera());
    if (!point) {
        return;
    }
    for (const HrefInfo& link : m_ListHrefInfos) {
        if (std::ranges::any_of(link.boxes, [&](const Rect& box) { return box.Contains(*point); })) {
            // A handler may set another text, and with it drop the link.
            const HrefInfo clicked = link;
            OnHrefClick.Raise(clicked.name, clicked.id);
            return;
        }
    }
}

// Walks back from the end, adding a sprite or a character at a time, until the width is no longer
// below the rectangle's. With "abcd" at 10 units a letter and a width of 30, the third letter
// reaches 30 and is left out, which gives "cd".
std::string KVNRichText::GetVisibleRichTextRightToLeftInRect(std::string_view inputText, const Rect& rect) try {
    const std::u16string units = Base::ToUtf16(inputText);
    const std::u16string_view text = units;
    if (text.empty()) {
        return {};
    }
    std::vector<SpriteSpan> spans = FindSpriteSpans(text, m_InlineManager != nullptr);
    const TextGenerationSettings settings = GetGenerationSettings(rect.Size());
    size_t kept = text.size();
    for (float width = 0; kept > 0;) {
        while (!spans.empty() && spans.back().End > kept) {
            spans.pop_back();
        }
        const bool isSprite = !spans.empty() && spans.back().End == kept;
        const size_t start = isSprite ? spans.back().Start : StartOfCharacterBefore(text, kept);
        width += isSprite ? spans.back().Width * settings.ScaleFactor
                          : AdvanceOf(text.substr(start, kept - start), CachedTextGenerator(), settings);
        if (width >= rect.Width) {
            break;
        }
        kept = start;
    }
    // When even the last character is too wide, kept is still the whole length; the smaller of the
    // two starts lets that character through.
    return Base::ToUtf8(text.substr(std::min(kept, StartOfCharacterBefore(text, text.size()))));
} catch (const std::exception&) {
    const auto error = Base::TextOf(std::current_exception());
    D::Error("{0}\n{1}", error.Message, error.StackTrace);
    return std::string(inputText);
}

void KVNRichText::FindTextManager() {
    if (!m_InlineManager) {
        m_InlineManager = GetComponentInParent<KVNTextManager>();
    }
}

void KVNRichText::OnEnable() {
    KVNText::OnEnable();
    SetSupportRichText(true);
    FindTextManager();
    // OnDisable emptied the lists while the base text stayed equal, so GetText would not fill them
    // again. The manager has to be looked for before this, or the tags stay as text.
    Convert(m_BaseText);
}

void KVNRichText::OnStart() {
    KVNText::OnStart();
    FindTextManager();
}

// The sprites are drawn by other objects, and do not move along by themselves.
void KVNRichText::OnUpdate() {
    const Transform& place = *GetTransform();
    const Vector3 position = place.Position();
    const Vector3 scale = place.LossyScale();
    const Quaternion rotation = place.Rotation();
    // The stored rotation starts as all zeros, which makes the dot product 0, so the first update
    // counts as a move.
    if (Math::Approximately(position, m_OriginalPos) && Math::Approximately(scale, m_OriginalScale) &&
        glm::dot(rotation, m_OriginalRotation) > SameRotationDot) {
        return;
    }
    // Stored only along with a redraw, so a slow drift adds up until it passes the tolerance.
    m_OriginalPos = position;
    m_OriginalScale = scale;
    m_OriginalRotation = rotation;
    SetVerticesDirty();
}

void KVNRichText::OnDisable() {
    KVNText::OnDisable();
    m_SpriteInfo.clear();
    m_ListHrefInfos.clear();
    UpdateDrawSprite({});
}

void KVNRichText::RegisterType() {
    Reflect::Class<KVNRichText>()
        .Base<KVNText>()
        .Field("WithoutUnderLine", &KVNRichText::WithoutUnderLine)
        .Field("KeepColor", &KVNRichText::KeepColor)
        .Field("UnderLineColor", &KVNRichText::UnderLineColor)
        .Field("emojiScaleFactor", &KVNRichText::emojiScaleFactor)
        .Field("_text", &KVNRichText::m_Markup);
}

} // namespace KVN::UI
