// Each test runs in a process of its own, but a whole binary may run in one: what a test left in the scenes would go
// on updating and drawing in the tests after it. So every test ends with the scenes emptied, once its fixture is gone.
#include "platform/engine/Object.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "resources/facade/ResourceMgr.h"

#include <gtest/gtest.h>

namespace {

class SceneSweep final : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        for (const Engine::Ref<Engine::Scene>& scene : Engine::Scene::All()) {
            if (!scene) {
                continue;
            }
            for (const Engine::Ref<Engine::SceneObject>& root : scene->Roots()) {
                if (root) {
                    Engine::DestroyImmediate(root.Get());
                }
            }
        }
        // The assets nothing holds now go too, so that the next test loads its own under the same names.
        if (KVN::ResourceMgr::Initialized()) {
            KVN::ResourceMgr::Collect();
        }
    }
};

const bool s_Sweeping = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SceneSweep);
    return true;
}();

} // namespace
