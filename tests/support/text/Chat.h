/*
 * Builds a small chat scene out of files made in memory: two painted textures, two sprite packs
 * that cut them up, and a prefab that ties the packs to a text manager. The constructor must have
 * every file in the map before it starts the resources and loads the prefab. Texts are then added
 * under the canvas, and the vertices of each pack's sprites can be read back.
 */
#pragma once

#include "base/text/Strings.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/assets/Instantiate.h"
#include "platform/render/Texture.h"
#include "support/config/Texts.h"
#include "ui/RegisterTypes.h"
#include "ui/widgets/text/KVNRichText.h"
#include "ui/widgets/text/KVNTextManager.h"

namespace Testing {

/// A canvas with a text manager, loaded from a bundle. Pack 0 has the discs "1F600" (yellow) and "2764_FE0F" (red),
/// pack 1 "gem" (blue) and "coin" (white, twice as wide, offset), and "flat", which has too few corners to be drawn.
class Chat {
public:
    explicit Chat(AssetFiles files = {}) {
        KVN::UI::RegisterTypes();
        // The caller's files are loaded as well, but one under a name used here is replaced.
        files["Assets/0.png"] = Discs({255, 220, 0, 255}, {255, 0, 0, 255});
        files["Assets/1.png"] = Discs({0, 0, 255, 255}, {255, 255, 255, 255});
        files["Assets/0.asset"] = Pack(0, R"({"Tag": "1F600", LEFT}, {"Tag": "2764_FE0F", RIGHT})");
        // The tag "gem" comes twice, first with the blue disc, then with the white one and Size
        // 99, so what is drawn tells which entry was taken. "flat" has one corner where the others
        // have four.
        files["Assets/1.asset"] = Pack(1, R"({"Tag": "gem", LEFT}, {"Tag": "gem", "Size": 99, RIGHT},
            {"Tag": "coin", "Width": 2, "YOffset": 1, RIGHT}, {"Tag": "flat", "ListSpriteInfor": [{"Uv": [[0, 0]]}]})");
        // The manager's list begins with a graphic that has no pack, so pack 0 is at index 1 and
        // pack 1 at index 2. The children's names matter too: the list's paths and Drawn() both
        // find them by name.
        files["Assets/Chat.prefab"] = R"({"components": [{"$type": "Canvas"}, {"$type": "GraphicRaycaster"},
                {"$type": "KVN.UI.KVNTextManager", "m_spriteGraphics": ["./None", "./0", "./1"]}],
            "children": [{"name": "None", "components": [{"$type": "KVN.UI.KVNSpriteGraphic", "RaycastTarget": false}]},
                {"name": "0", "components": [{"$type": "KVN.UI.KVNSpriteGraphic", "RaycastTarget": false,
                                              "MKVNSpriteAsset": "Assets/0.asset"}]},
                {"name": "1", "components": [{"$type": "KVN.UI.KVNSpriteGraphic", "RaycastTarget": false,
                                              "MKVNSpriteAsset": "Assets/1.asset"}]}]})";
        InitResources(files);
        Root = Engine::Instantiate(KVN::ResourceMgr::Load<Engine::SceneObject>(nullptr, "Assets/Chat.prefab"));
    }

    /// A text of size 20 that covers `area` of the screen.
    template <class T = KVN::UI::KVNRichText>
    Engine::Ref<T> Add(std::string text, Engine::Rect area = {10, 10, 300, 200}) const {
        // With both anchors in one point, the size delta is the size itself; with the pivot at the
        // bottom left, the position is that corner's.
        const auto rect = Engine::RectTransform::Create("Text", Root->GetTransform());
        rect->SetAnchorMin({0, 0});
        rect->SetAnchorMax({0, 0});
        rect->SetPivot({0, 0});
        rect->SetAnchoredPosition(area.Min());
        rect->SetSizeDelta(area.Size());
        const auto control = rect->GetSceneObject()->AddComponent<T>();
        control->SetFontSize(20);
        control->SetText(std::move(text));
        return control;
    }

    [[nodiscard]] std::span<const Engine::Vertex> Drawn(int pack) const {
        return Root->GetTransform()->Find(std::to_string(pack))->GetComponent<Engine::CanvasRenderer>()->Vertices();
    }

    Engine::Ref<Engine::SceneObject> Root;

private:
    // Two discs side by side, each in a cell of 32 by 32 whose centre is at 15.5. In row 15, x = 0
    // is 15.5 away and stays clear, x = 1 is 14.5 away and is painted, so a clear edge parts the
    // discs.
    static std::string Discs(Engine::Color32 left, Engine::Color32 right) {
        const auto texture = Engine::Texture::Create(64, 32);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 64; ++x) {
                const bool inside = std::hypot(x % 32 - 15.5, y - 15.5) < 15;
                texture->SetPixel(x, y, !inside ? Engine::Color32{0, 0, 0, 0} : x < 32 ? left : right);
            }
        }
        return std::string(Base::AsText(texture->EncodePng()));
    }

    // LEFT and RIGHT stand for the halves of the texture, u from 0 to 0.5 and from 0.5 to 1. They
    // are replaced as plain text, so no tag may contain either word.
    static std::string Pack(int id, std::string groups) {
        groups = Base::Replace(groups, "LEFT", R"("ListSpriteInfor": [{"Uv": [[0, 1], [0.5, 1], [0.5, 0], [0, 0]]}])");
        groups = Base::Replace(groups, "RIGHT", R"("ListSpriteInfor": [{"Uv": [[0.5, 1], [1, 1], [1, 0], [0.5, 0]]}])");
        const std::string number = std::to_string(id);
        return R"({"$type": "KVN.UI.KVNSpriteAsset", "id": )" + number + R"(, "texSource": {"assetPath": "Assets/)" +
               number + R"(.png"}, "listSpriteGroup": [)" + groups + "]}";
    }
};

} // namespace Testing
