/*
 * Checks the lifetime of three kinds of singleton: two that are made on first use and again after
 * being let go, and a component that becomes the instance when it is added to an object.
 */
#include "core/singletons/Singleton.h"

#include "core/singletons/SingletonMonoBehaviour.h"
#include "platform/engine/SceneObject.h"
#include "support/engine/EngineTest.h"

namespace KVN {
namespace {

struct Lazy : Utility::Singleton<Lazy> {};
struct Retiring : ::Singleton<Retiring> {
    int Uses = 0;
};
struct Placed final : SingletonMonoBehaviour<Placed> {};

using Singletons = Testing::EngineTest;

TEST_F(Singletons, AreMadeOnFirstUseAndAgainAfterRelease) {
    EXPECT_EQ(Lazy::Ins(), nullptr);
    const Lazy* made = &Lazy::I();
    EXPECT_EQ(Lazy::Ins(), made);
    Lazy::Release();
    EXPECT_EQ(Lazy::Ins(), nullptr);

    Retiring& old = Retiring::Instance();
    // The old reference is still written to after this; the next Instance() is a new object, so
    // its count is 0, not 1.
    old.CleanInstance();
    ++old.Uses;
    EXPECT_EQ(Retiring::Instance().Uses, 0);
}

TEST_F(Singletons, TheNewestComponentIsTheInstanceEvenOnceDestroyed) {
    EXPECT_FALSE(Placed::Instance());
    Engine::SceneObject::Create()->AddComponent<Placed>();
    const auto newest = Engine::SceneObject::Create()->AddComponent<Placed>();
    // The instance does not fall back to the first component: it still equals the destroyed one,
    // and asking for it logs an error.
    Engine::DestroyImmediate(newest);
    EXPECT_TRUE(Placed::Instance() == newest);
    EXPECT_THAT(Errors(), testing::ElementsAre(testing::HasSubstr("have no be init")));
    // The instance is the process's: the next test, or this one again, starts without one.
    Engine::SceneObject::Create()->AddComponent<Placed>()->CleanInstance();
}

} // namespace
} // namespace KVN
