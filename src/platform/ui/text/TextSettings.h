#pragma once

#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/ui/layout/TextAnchor.h"

namespace Engine {

class Font;

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

/// How a TextGenerator sets a text. Sizes are in canvas units; ScaleFactor turns them into pixels.
struct TextGenerationSettings {
    /// None stands for the default font.
    Ref<Engine::Font> Font;
    Engine::Color Color{1, 1, 1, 1};
    int FontSize = 14;
    FontStyle Style = FontStyle::Normal;
    float LineSpacing = 1;
    bool RichText = true;
    TextAnchor Alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode HorizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode VerticalOverflow = VerticalWrapMode::Truncate;
    bool BestFit = false;
    int BestFitMinSize = 10;
    int BestFitMaxSize = 40;
    /// The rectangle to fill, and where the origin lies in it.
    Vector2 Extents{0, 0};
    Vector2 Pivot{0.5f, 0.5f};
    float ScaleFactor = 1;

    friend bool operator==(const TextGenerationSettings&, const TextGenerationSettings&) = default;
};

} // namespace Engine
