#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/render/PropertyBlock.h"

#include <vector>

namespace Engine {
class Material;
class Mesh;
class MeshRenderer;
} // namespace Engine

namespace KVN::World {

/// Draws its object's cloud sheet as stacked layers in one instanced call, each lifted by a height and clipped by an
/// alpha threshold of its own ("_Height2", "_AlphaClipThreshold", "_MeshID" per instance), instead of once through
/// the object's renderer, which it disables. The layers follow the object's position and scale, not its rotation.
class VolumeClouds : public Engine::Component {
public:
    /// At start, the first material of the object's renderer.
    Engine::Ref<Engine::Material> meshMat;
    /// Below 1 nothing is built or drawn.
    int drawLayer = 4;
    float alphaEnhance = 0.19f;
    float cloudStartHgiht = 0;
    float cloudHgiht = 0.43f;
    float offset = 0;

    [[nodiscard]] const std::vector<Engine::Matrix4>& Matrices() const noexcept { return m_Matrices; }
    [[nodiscard]] const Engine::PropertyBlock& Properties() const noexcept { return m_Block; }

    static void RegisterType();

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    void BuildLayers();

    Engine::Ref<Engine::Mesh> m_Mesh;
    Engine::Ref<Engine::MeshRenderer> m_Renderer;
    Engine::PropertyBlock m_Block;
    std::vector<Engine::Matrix4> m_Matrices;
    bool m_Ready = false;
};

} // namespace KVN::World
