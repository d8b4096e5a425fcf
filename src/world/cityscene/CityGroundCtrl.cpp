/*
 * Keeps a 32 × 32 pixel mask in memory and hands it to the ground's shader as a texture in the
 * renderer's property block. Init creates the texture and paints the starting state; until then
 * OpenArea and ResetArea return at once. OpenArea paints an area half open and lists it in
 * m_Waiting, and OnUpdate runs the reveal clock until Finish paints the area open. A change
 * reaches the shader in a fixed order: paint m_Pixels, Upload, ApplyBlock.
 */
#include "world/cityscene/CityGroundCtrl.h"

#include "base/reflect/Class.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/render/Renderer.h"
#include "platform/render/Shader.h"

#include <algorithm>

namespace KVN::World {

void CityAreaRect::RegisterType() {
    Reflect::Class<CityAreaRect>()
        .Field("x", &CityAreaRect::x)
        .Field("y", &CityAreaRect::y)
        .Field("width", &CityAreaRect::width)
        .Field("height", &CityAreaRect::height);
}

void CityGroundCtrl::RegisterType() {
    Reflect::Class<CityGroundCtrl>()
        .Base<Engine::Component>()
        .Field("UVCenters", &CityGroundCtrl::UVCenters)
        .Field("CityAreas", &CityGroundCtrl::CityAreas)
        .Field("MaxTickTime", &CityGroundCtrl::MaxTickTime);
}

void CityGroundCtrl::Init(int areaIdx) {
    if (m_Initialised) {
        return;
    }
    // Init opens the areas up to areaIdx, so the last index leaves none hidden: with nine areas,
    // areaIdx 8 gives 9 == 9. The 64-bit sum cannot overflow for a huge areaIdx.
    const bool allExplored = std::ssize(CityAreas) == int64_t(areaIdx) + 1;
    if (allExplored) {
        Engine::Shader::EnableGlobalKeyword("ExploredMask_OFF");
        Engine::Shader::DisableGlobalKeyword("ExploredMask_ON");
    } else {
        Engine::Shader::EnableGlobalKeyword("ExploredMask_ON");
    }

    m_Waiting.clear();
    m_Pixels.assign(MaskSize * MaskSize, Engine::Color32{0, 0, 0, 0});
    m_Renderer = GetComponent<Engine::MeshRenderer>();
    m_Block = {};
    if (m_Renderer) {
        m_Renderer->GetPropertyBlock(m_Block);
    }
    m_Tex = Engine::Texture::Create(MaskSize, MaskSize);
    m_Created = true;

    // An index outside 0 … 8 hides everything and leaves m_Initialised false, so a later Init runs
    // the whole setup again. m_Created is already set, so OpenArea works in the meantime.
    if (areaIdx < 0 || areaIdx > MaxArea) {
        PaintAll(Hidden);
        Upload();
        ApplyBlock();
        return;
    }
    for (int area = 0; area < std::ssize(CityAreas) && area <= MaxArea; ++area) {
        Paint(area, area <= areaIdx ? Open : Hidden);
    }
    Upload();
    ApplyBlock();
    m_Initialised = true;
}

void CityGroundCtrl::OpenArea(int areaIdx) {
    if (!m_Created) {
        return;
    }
    areaIdx = std::clamp(areaIdx, 0, MaxArea);
    if (std::ranges::find(m_Waiting, areaIdx) == m_Waiting.end()) {
        m_Waiting.push_back(areaIdx);
    }
    Paint(areaIdx, HalfOpen);
    if (std::ssize(CityAreas) == areaIdx + 1) {
        Engine::Shader::EnableGlobalKeyword("ExploredMask_OFF");
    }
    Upload();
    // An area without a listed centre keeps the effect where it was.
    if (areaIdx < std::ssize(UVCenters)) {
        const Engine::Vector2 centre = UVCenters[areaIdx];
        m_Block.SetVector(KeyWord_UV, {centre.x, centre.y, 0, 0});
    }
    // A reveal already under way keeps its area; the new one waits in m_Waiting.
    if (m_CurArea < 0) {
        m_CurArea = areaIdx;
    }
    ApplyBlock();
    m_UpdateTime = 0;
}

void CityGroundCtrl::ResetArea() {
    if (!m_Created) {
        return;
    }
    PaintAll(Hidden);
    Upload();
    ApplyBlock();
}

void CityGroundCtrl::OnUpdate() {
    if (m_Waiting.empty()) {
        return;
    }
    const bool debug = Hooks::IsDebug && Hooks::IsDebug();
    if (!debug || m_Waiting.size() == 1) {
        // A timed reveal leaves its area in the list when the clock runs out. The next update
        // finds m_CurArea at −1, takes the front entry off and paints it open without a clock; if
        // it was the only one, OnUpdate is idle from then on.
        if (m_CurArea < 0) {
            m_CurArea = m_Waiting.front();
            m_Waiting.erase(m_Waiting.begin());
            Finish();
            m_CurArea = -1;
            return;
        }
        m_UpdateTime += Engine::Time::DeltaTime();
        m_Block.SetFloat(KeyWord_Update, m_UpdateTime);
        ApplyBlock();
        // With the default of 10 seconds and frames of 0.5 seconds, the twentieth update ends the
        // reveal.
        if (m_UpdateTime >= MaxTickTime) {
            Finish();
            m_UpdateTime = 0;
            m_CurArea = -1;
        }
        return;
    }
    if (m_CurArea >= 0) {
        m_Block.SetFloat(KeyWord_Update, 0);
        ApplyBlock();
        Finish();
        m_CurArea = -1;
    }
    for (const int area : m_Waiting) {
        m_CurArea = area;
        m_Block.SetFloat(KeyWord_Update, 0);
        ApplyBlock();
        Finish();
    }
    m_Waiting.clear();
}

void CityGroundCtrl::Paint(int area, Engine::Color32 color) {
    // An area that is not listed has no pixels; one that reaches past the mask is cut at its edges.
    if (area < 0 || area >= std::ssize(CityAreas) || m_Pixels.empty()) {
        return;
    }
    const CityAreaRect& rect = CityAreas[area];
    // The upper bounds are exclusive: x = 2 with width = −4 spans −2 to 2 and is cut to columns 0
    // and 1.
    const int xMin = int(std::max<int64_t>(rect.XMin(), 0)), xMax = int(std::min<int64_t>(rect.XMax(), MaskSize));
    const int yMin = int(std::max<int64_t>(rect.YMin(), 0)), yMax = int(std::min<int64_t>(rect.YMax(), MaskSize));
    for (int y = yMin; y < yMax; ++y) {
        for (int x = xMin; x < xMax; ++x) {
            m_Pixels[x + MaskSize * y] = color;
        }
    }
}

void CityGroundCtrl::PaintAll(Engine::Color32 color) {
    std::ranges::fill(m_Pixels, color);
}

void CityGroundCtrl::Upload() {
    m_Tex->SetPixels(m_Pixels);
    m_Block.SetTexture(KeyWord_Tex, m_Tex);
}

void CityGroundCtrl::ApplyBlock() {
    if (m_Renderer) {
        m_Renderer->SetPropertyBlock(m_Block);
    }
}

void CityGroundCtrl::Finish() {
    Paint(m_CurArea, Open);
    Upload();
    m_Block.SetFloat(KeyWord_Update, 0);
    ApplyBlock();
}

} // namespace KVN::World
