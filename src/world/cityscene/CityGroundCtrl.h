#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/render/PropertyBlock.h"
#include "platform/render/Texture.h"

#include <array>
#include <functional>
#include <string_view>
#include <vector>

namespace Engine {
class MeshRenderer;
}

namespace KVN::World::Hooks {
/// The application's debug switch, which the boot fills; while it is empty the switch reads as off.
inline std::function<bool()> IsDebug;
} // namespace KVN::World::Hooks

namespace KVN::World {

/// A rectangle of whole cells; a negative width or height reaches back from (x, y).
struct CityAreaRect {
    int x = 0, y = 0, width = 0, height = 0;

    [[nodiscard]] int64_t XMin() const noexcept { return std::min<int64_t>(x, int64_t(x) + width); }
    [[nodiscard]] int64_t XMax() const noexcept { return std::max<int64_t>(x, int64_t(x) + width); }
    [[nodiscard]] int64_t YMin() const noexcept { return std::min<int64_t>(y, int64_t(y) + height); }
    [[nodiscard]] int64_t YMax() const noexcept { return std::max<int64_t>(y, int64_t(y) + height); }

    static void RegisterType();
};

/// Tells the city ground's shader which of its areas are explored, through a 32 × 32 mask with one pixel per ground
/// block: hidden, half open while a reveal plays over the area, then open. The object needs a mesh renderer.
class CityGroundCtrl : public Engine::Component {
public:
    static constexpr int MaskSize = 32;
    static constexpr int MaxArea = 8;
    static constexpr std::string_view KeyWord_UV = "_UVPos";
    static constexpr std::string_view KeyWord_Update = "_UpdataTime";
    static constexpr std::string_view KeyWord_Tex = "_ExploredMask";
    static constexpr Engine::Color32 Hidden{255, 255, 0, 0};
    static constexpr Engine::Color32 Open{0, 0, 0, 0};
    static constexpr Engine::Color32 HalfOpen{255, 0, 0, 0};

    /// Per area, the centre of its reveal in the mask's texture coordinates.
    std::vector<Engine::Vector2> UVCenters;
    /// Per area, its rectangle of mask pixels.
    std::vector<CityAreaRect> CityAreas;
    /// Seconds a reveal lasts.
    float MaxTickTime = 10;
    Engine::Ref<Engine::Texture> m_Tex;

    /// First setup, with every area up to `areaIdx` explored. Once it has succeeded, later calls do nothing.
    void Init(int areaIdx);
    /// Starts the reveal of an area (clamped to 0 … 8). Before Init, and for an area that is not listed, nothing is
    /// painted.
    void OpenArea(int areaIdx);
    /// Shows everything hidden. Does nothing before Init.
    void ResetArea();

    /// The mask as the shader last received it.
    [[nodiscard]] const std::vector<Engine::Color32>& Pixels() const noexcept { return m_Pixels; }
    [[nodiscard]] int CurrentArea() const noexcept { return m_CurArea; }

    static void RegisterType();

protected:
    void OnUpdate() override;

private:
    void Paint(int area, Engine::Color32 color);
    void PaintAll(Engine::Color32 color);
    void Upload();
    void ApplyBlock();
    void Finish();

    std::vector<Engine::Color32> m_Pixels;
    float m_UpdateTime = 0;
    bool m_Initialised = false;
    bool m_Created = false;
    Engine::PropertyBlock m_Block;
    Engine::Ref<Engine::MeshRenderer> m_Renderer;
    int m_CurArea = -1;
    std::vector<int> m_Waiting;
};

} // namespace KVN::World
