#pragma once

#include "base/OrderedMap.h"
#include "platform/engine/assets/Asset.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Sprite;
class Texture;
} // namespace Engine

namespace KVN::ResourceManagement {

/// A sprite sheet: a texture and the sprites cut from it. Load a texture's path as this type to get one.
class MultipleSprite final : public Engine::DataAsset {
public:
    using Sheet = std::span<const Engine::Ref<Engine::Object>>;

    Engine::Ref<Engine::Texture> texture;
    Base::OrderedMap<std::string, Engine::Ref<Engine::Sprite>> spriteList;

    /// Null for an empty sheet.
    [[nodiscard]] static Engine::Ref<MultipleSprite> Create(Sheet sheet);
    /// The first texture wins, and the first sprite of each name.
    void Init(Sheet sheet);

    [[nodiscard]] Engine::Ref<Engine::Sprite> GetSprite(std::string_view name) const;
    /// Replaces what the list holds.
    void GetAllSprites(std::vector<Engine::Ref<Engine::Sprite>>& sprites) const;
    [[nodiscard]] std::vector<Engine::Ref<Engine::Sprite>> GetAllSprites() const;

    [[nodiscard]] static bool IsType(const Reflect::Type* type) noexcept;
    static void RegisterType();
};

} // namespace KVN::ResourceManagement
