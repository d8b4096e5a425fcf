// What a rich text knows of its sprites and links, and hands to its text manager.
#pragma once

#include "platform/engine/Math.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace KVN::UI {

/// One sprite of a rich text. Corners run top left, top right, bottom right, bottom left.
struct SpriteTagInfo {
    /// The first vertex of its quad: four times its place in the markup, in UTF-16 units.
    int index = 0;
    /// The pack's number, and the group's name.
    int id = 0;
    std::string tag;
    Engine::Vector2 size{0};
    /// In world space, as of the last mesh fill that laid it out.
    std::array<Engine::Vector3, 4> positions{};
    std::array<Engine::Vector2, 4> uvs{};
    float xOffset = 0;
    float yOffset = 0;
};

/// One link of a rich text.
struct HrefInfo {
    int id = 0;
    /// The first vertex of its name, and the one after the last.
    int startIndex = 0;
    int endIndex = 0;
    std::string name;
    /// One for each line that it shows on, in the text's own space.
    std::vector<Engine::Rect> boxes;
};

/// Quads, as lists with four entries for each.
class MeshInfo : public std::enable_shared_from_this<MeshInfo> {
public:
    std::vector<Engine::Vector3> vertices;
    std::vector<Engine::Vector2> uvs;
    std::vector<Engine::Color> colors;
    std::vector<int> triangles;

    /// An empty one from the pool.
    [[nodiscard]] static std::shared_ptr<MeshInfo> Take();
    void Clear() noexcept;
    /// Empties it and gives it back to the pool.
    void Release();
};

} // namespace KVN::UI
