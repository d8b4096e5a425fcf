/*
 * Runs the start-up registrations of this library once per process, in a fixed order: entity
 * set-up, the world bootstrap, the UI types, then the world's own.
 */
#include "world/RegisterTypes.h"

#include "base/reflect/Type.h"
#include "platform/entities/DefaultWorldInitialization.h"
#include "ui/RegisterTypes.h"
#include "world/animator/AnimatorWrapper.h"
#include "world/bootstrap/ECSBootOptmise.h"
#include "world/bootstrap/EcsCustomBootstrap.h"
#include "world/cityscene/CityGroundCtrl.h"
#include "world/cityscene/VolumeClouds.h"
#include "world/vertexanim/BakedAnimationData.h"
#include "world/vertexanim/Components.h"

#include <mutex>

namespace KVN::World {

void RegisterTypes() {
    static std::once_flag s_Once;
    // Callers on other threads wait here until the first run is done; a run that throws leaves the
    // flag open for the next caller.
    std::call_once(s_Once, [] {
        // Before any component type registers, and before the engine makes its default world.
        ECSBootOptmise::ECSBootOptmise::Initialize();
        Engine::Entities::DefaultWorldInitialization::SetCustomBootstrap(
            [] { return std::make_unique<Q9::EcsCustomBootstrap>(); });
        KVN::UI::RegisterTypes();
        // Named, so it lasts to the end of the lambda and covers the registrations below; the UI
        // types above stay outside it.
        const Reflect::ModuleScope module("KVN.World");
        VertexAnimation::BakedAnimationData::RegisterType();
        VertexAnimation::RendererTag::RegisterType();
        RendererLayer::RegisterType();
        EcsVertexAnimation::EcsBakedEntityTemplateData::RegisterType();
        VertexAnimation::AnimatorWrapper::RegisterType();
        CityAreaRect::RegisterType();
        CityGroundCtrl::RegisterType();
        VolumeClouds::RegisterType();
    });
}

} // namespace KVN::World
