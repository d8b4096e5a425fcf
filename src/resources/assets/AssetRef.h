#pragma once

#include "resources/facade/ResourceMgr.h"

#include <concepts>
#include <functional>
#include <string>

namespace KVN::ResourceManagement {

/// A stored path in place of a direct link, so that the asset is loaded only when it is needed.
class AssetRef {
public:
    template <class T>
    using Resolver = std::function<Engine::Ref<T>(const std::string& assetPath, const AssetOwner& owner)>;

    /// An asset path or an address.
    std::string assetPath;
    /// For the editing tools.
    std::string assetID;

    void OnBeforeSerialize() {}
    void OnAfterDeserialize() {}

    /// Loads the asset now, and ties its reference to the owner; a failure gives it back, so that a later call finds
    /// the asset once its bundle is whole again.
    template <class T>
    Engine::Ref<T> Resolve(const AssetOwner& owner) const {
        if constexpr (std::same_as<T, Engine::Sprite>) {
            return ResourceMgr::LoadSprite(owner, assetPath);
        } else {
            return ResourceMgr::Load<T>(owner, assetPath);
        }
    }
    /// Null without a resolver.
    template <class T>
    Engine::Ref<T> Resolve(const Resolver<T>& resolver, const AssetOwner& owner) const {
        return resolver ? resolver(assetPath, owner) : nullptr;
    }

    /// Registers TextureRef too.
    static void RegisterType();
};

/// For fields that are meant to name a texture.
class TextureRef : public AssetRef {};

/// An annotation: how the editing tools label an AssetRef field, and which assets they offer for it.
class AssetRefLabelAttribute {
public:
    AssetRefLabelAttribute(std::string label, const Reflect::Type* selectorType) noexcept
        : m_Label(std::move(label)), m_SelectorType(selectorType) {}

    [[nodiscard]] const std::string& Label() const noexcept { return m_Label; }
    [[nodiscard]] const Reflect::Type* SelectorType() const noexcept { return m_SelectorType; }

private:
    std::string m_Label;
    const Reflect::Type* m_SelectorType;
};

} // namespace KVN::ResourceManagement
