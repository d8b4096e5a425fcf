/*
 * Switches lists of scene objects on and off to suit a quality level, which is either the global
 * one or a redirect that overrides it for the nodes that ask for it. An enabled node applies the
 * level once by itself and then waits as a registered handler for changes. The redirect's value
 * and handlers live in one Redirect, renewed together with the state of GameQuality.
 */
#include "app/quality/GameQualityChangeNode.h"

#include "app/quality/QualityHandlers.h"
#include "base/reflect/Class.h"
#include "core/scene/GameObjectExtensions.h"

#include <optional>

namespace KVN::LOD {
namespace {

using Level = GameQuality::RenderQuality;

struct Redirect {
    std::optional<Level> Quality;
    KVN::Detail::QualityHandlers Handlers;
};

Redirect& TheRedirect() {
    static Base::Renewable<Redirect> s_Redirect(KVN::Detail::QualityStates());
    return *s_Redirect;
}

} // namespace

Level QualityRedirect::RenderQuality() {
    const std::optional<Level> quality = TheRedirect().Quality;
    return quality ? *quality : GameQuality::Quality();
}

void QualityRedirect::SetRenderQuality(Level value) {
    // While no value is stored, passing the level already in force stores nothing, and the
    // redirect goes on following the global level.
    if (const Level from = RenderQuality(); value != from) {
        TheRedirect().Quality = value;
        NotifyQualityChanged(from, value);
    }
}

void QualityRedirect::RegisterQualityChangeHandler(IGameQualityChangeHandler* handler) {
    if (handler) {
        TheRedirect().Handlers.AddUnique(handler);
    }
}

void QualityRedirect::UnregisterQualityChangeHandler(IGameQualityChangeHandler* handler) {
    TheRedirect().Handlers.Remove(handler);
}

void QualityRedirect::NotifyQualityChanged(Level from, Level to) {
    QualityChanged.Raise(from, to);
    KVN::Detail::Announce(TheRedirect().Handlers, from, to);
}

void GameQualityChangeNode::RegisterType() {
    Reflect::Class<GameQualityChangeNode>()
        .Base<Engine::Component>()
        .Field("m_LayerLow", &GameQualityChangeNode::m_LayerLow)
        .Field("m_LayerMedium", &GameQualityChangeNode::m_LayerMedium)
        .Field("m_LayerHigh", &GameQualityChangeNode::m_LayerHigh)
        .Field("m_CloseScritp", &GameQualityChangeNode::m_CloseScritp)
        .Field("m_EnableQualityRedirect", &GameQualityChangeNode::m_EnableQualityRedirect);
}

void GameQualityChangeNode::OnEnable() {
    ApplyQuality(m_EnableQualityRedirect ? QualityRedirect::RenderQuality() : GameQuality::Quality());
    // A layer or a callback may have switched this very node off.
    if (!IsActiveAndEnabled()) {
        return;
    }
    GameQuality::RegisterQualityChangeHandler(this);
    // Such a node is registered with both, because until the redirect holds a value it has to
    // follow changes of the global level too.
    if (m_EnableQualityRedirect) {
        QualityRedirect::RegisterQualityChangeHandler(this);
    }
}

void GameQualityChangeNode::OnDisable() {
    GameQuality::UnregisterQualityChangeHandler(this);
    QualityRedirect::UnregisterQualityChangeHandler(this);
}

void GameQualityChangeNode::OnQualityChanged(Level, Level to) {
    // A redirected node ignores the level it is told, since the call may come from the global
    // side: with the redirect at LowQuality, a global change to HighQuality leaves the node on its
    // low layer.
    ApplyQuality(m_EnableQualityRedirect ? QualityRedirect::RenderQuality() : to);
}

void GameQualityChangeNode::ApplyQuality(Level quality) {
    const Layer* const byLevel[] = {&m_LayerLow, &m_LayerMedium, &m_LayerHigh, &m_LayerHigh};
    // Switching everything off first lets an object stand in several layers: one listed under low
    // and high is switched off and then on again at HighQuality.
    for (const Layer* layer : {&m_LayerLow, &m_LayerMedium, &m_LayerHigh}) {
        SetActive(*layer, false);
    }
    // Undefined, -1, turns into a huge unsigned index and fails this test, so all layers stay off.
    // VeryHighQuality, 3, shares the high layer.
    if (const auto index = static_cast<size_t>(quality); index < std::size(byLevel)) {
        SetActive(*byLevel[index], true);
    }
}

void GameQualityChangeNode::SetActive(const Layer& list, bool active) {
    for (const Engine::Ref<Engine::SceneObject>& object : list) {
        if (!object) {
            continue;
        }
        const auto found = m_BeforeApplyGameQuality.find(object.Id());
        if (m_CloseScritp && found != m_BeforeApplyGameQuality.end()) {
            // Copied, because the callback may unregister itself, which would destroy the stored
            // function while it runs.
            const BeforeApply callback = found->second;
            callback(active);
        }
        GameObjectExtensions::TrySetActive(object, active);
    }
}

void GameQualityChangeNode::RegisterBeforeApplyGameQuality(Engine::Ref<Engine::SceneObject> obj, BeforeApply callback) {
    // Calling an empty std::function throws, so none is ever stored.
    if (callback) {
        m_BeforeApplyGameQuality.try_emplace(obj.Id(), std::move(callback));
    }
}

void GameQualityChangeNode::UnregisterBeforeApplyGameQuality(Engine::Ref<Engine::SceneObject> obj) {
    m_BeforeApplyGameQuality.erase(obj.Id());
}

} // namespace KVN::LOD
