// The baked animation data of a troop as it comes in a downloaded bundle, beside the template that names it and the
// baked soldier's mesh, material and texture. What loads must be read back the same from its saved form, and a
// template that the generator takes must build, instantiate and play through a few frames of every animation system.
#include "base/Exception.h"
#include "base/codec/Json.h"
#include "base/io/File.h"
#include "pack/Troop.h"
#include "platform/engine/Log.h"
#include "platform/engine/assets/AssetBundle.h"
#include "platform/engine/assets/BundleArchive.h"
#include "platform/engine/assets/Serializer.h"
#include "world/RegisterTypes.h"
#include "world/vertexanim/Components.h"
#include "world/vertexanim/EcsResourceMgr.h"
#include "world/vertexanim/Fixtures.h"
#include "world/vertexanim/VertexAnimationEntityGenerator.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace EcsVertexAnimation;
using Engine::AssetBundle;
using Engine::BundleArchive;
using Engine::Ref;

constexpr const char* Folder = "Assets/Troops/";

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::string BundlePath(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()) + ".ab"))
        .string();
}

Ref<AssetBundle> WriteBundle(const char* name, const BundleArchive::FileTable& files) {
    const std::string path = BundlePath(name);
    Base::File::WriteAtomic(path, Base::AsText(BundleArchive::Write(files)));
    return AssetBundle::LoadFromFile(path);
}

/// The soldier's mesh, material, shader and texture, in a bundle loaded once; each input brings its template and
/// animation data in a bundle of its own, which the template's references find first.
void SetUp() {
    static const bool s_Ready = [] {
        Engine::Log::SetConsoleEnabled(false);
        KVN::World::RegisterTypes();
        VertexAnimMgr::Init(nullptr);
        static const std::map<std::string, std::string> s_Troop = KVN::Pack::BakeTroop();
        BundleArchive::FileTable files;
        for (const auto& [path, content] : s_Troop) {
            if (!path.ends_with(".asset")) {
                files.emplace(path, Base::AsBytes(content));
            }
        }
        static const Ref<AssetBundle> s_Art = WriteBundle("troop-art", files);
        Require(s_Art != nullptr);
        return true;
    }();
    (void)s_Ready;
}

std::string Template() {
    const std::string base = Folder;
    return Base::Json::Write(Base::ValueMap{
        {"$type", "EcsVertexAnimation.EcsBakedEntityTemplateData"},
        {"bakeData", base + "SoldierBake.asset"},
        {"materials", Base::ValueList{base + "Soldier.mat"}},
        {"meshes", Base::ValueList{base + "Soldier.mesh"}},
        {"objs", Base::ValueList{Base::ValueMap{{"meshIndex", 0}, {"materialIndex", 0}, {"meshRenderName", "Body"}}}}});
}

void RequireSavedFormReadsTheSame(VertexAnimation::BakedAnimationData& data) {
    const Base::Value saved = Engine::Serializer::Save(data);
    const Ref<Engine::Object> again = Engine::Serializer::LoadData(saved);
    Require(again != nullptr && Engine::Serializer::Save(*again) == saved);
    Engine::Destroy(again);
}

void Play(const EcsBakedEntityTemplateData& troop) {
    Engine::Entities::World world;
    Testing::AddAnimationSystems(world);
    Engine::Entities::Entity templateEntity;
    try {
        VertexAnimationEntityGenerator::GenerateTemplateByArche(troop, world, templateEntity);
    } catch (const TemplateAssetException&) {
        return;
    }
    (void)world.Instantiate(templateEntity);
    (void)world.Instantiate(templateEntity);
    for (int frame = 0; frame < 4; ++frame) {
        world.Update(0.3f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUp();
    const std::string base = Folder;
    const std::string templateText = Template();
    const BundleArchive::FileTable files{{base + "Soldier.asset", Base::AsBytes(templateText)},
                                         {base + "SoldierBake.asset", {data, size}}};
    const Ref<AssetBundle> bundle = WriteBundle("troop", files);
    Require(bundle != nullptr);
    const Ref<EcsBakedEntityTemplateData> troop = bundle->LoadAsset<EcsBakedEntityTemplateData>("Soldier");
    if (troop && troop->bakeData) {
        RequireSavedFormReadsTheSame(*troop->bakeData);
        Play(*troop);
    }
    bundle->Unload(true);
    return 0;
}
