#pragma once

#include "platform/ui/graphics/RawImage.h"

/// A raw image whose four corners can each be moved.
class UISkewImage : public Engine::RawImage {
public:
    [[nodiscard]] Engine::Vector3 OffsetLeftButtom() const noexcept { return m_LeftBottom; }
    void SetOffsetLeftButtom(Engine::Vector3 offset) { MoveCorner(m_LeftBottom, offset); }
    [[nodiscard]] Engine::Vector3 OffsetRightButtom() const noexcept { return m_RightBottom; }
    void SetOffsetRightButtom(Engine::Vector3 offset) { MoveCorner(m_RightBottom, offset); }
    [[nodiscard]] Engine::Vector3 OffsetLeftTop() const noexcept { return m_LeftTop; }
    void SetOffsetLeftTop(Engine::Vector3 offset) { MoveCorner(m_LeftTop, offset); }
    [[nodiscard]] Engine::Vector3 OffsetRightTop() const noexcept { return m_RightTop; }
    void SetOffsetRightTop(Engine::Vector3 offset) { MoveCorner(m_RightTop, offset); }

    static void RegisterType();

protected:
    void OnPopulateMesh(Engine::VertexBuilder& mesh) override;

private:
    void MoveCorner(Engine::Vector3& corner, Engine::Vector3 offset);

    Engine::Vector3 m_LeftBottom{0};
    Engine::Vector3 m_RightBottom{0};
    Engine::Vector3 m_LeftTop{0};
    Engine::Vector3 m_RightTop{0};
};
