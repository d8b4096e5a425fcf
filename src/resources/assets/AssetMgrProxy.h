#pragma once

#include "platform/engine/Component.h"

namespace KVN::ResourceManagement {

/// Does the resource system's work of each frame: releases what dead owners held, disposes the handles that nobody
/// references and unloads the bundles that no other handle needs.
class AssetMgrProxy final : public Engine::Component {
public:
    /// Seconds of frame time from a change to the sweep that follows it.
    static constexpr float MarkSweepInterval = 2;

    /// All of it now, whatever the timers say.
    void UpdateImmediate();

    static void RegisterType();

private:
    void OnUpdate() override;
    void OnDestroy() override;

    void RunFrameWork(void (*releaseOwners)());
    /// Whether the bundles may be swept next: a sweep ran and found nothing still loading.
    bool SweepAssets();
    static void GCMark();
    static void GCSweep();

    float m_MarkSweepTimer = 0;
    bool m_IsSweepingAssets = false;
};

} // namespace KVN::ResourceManagement
