/*
 * Sets up a logo screen background for the running edition and channel, then loads its picture and
 * shows or hides it. OnStart makes the one-time choices and ends in Refresh, which may be called
 * again at will. LoadingVideoMgr sets the shared DisableBackground flag, and Refresh is where it
 * takes effect.
 */
#include "boot/screens/LogoBackground.h"

#include "base/reflect/Class.h"
#include "base/text/Strings.h"
#include "boot/application/AppInfos.h"
#include "boot/screens/Children.h"
#include "core/scene/GameObjectExtensions.h"
#include "resources/facade/ResourceMgr.h"

namespace KVN {

using Boot::ChildAt;
using GameObjectExtensions::TrySetActive;

void LogoBackground::RegisterType() {
    Reflect::Class<LogoBackground>()
        .Base<Engine::Component>()
        .Field("m_DomesticActiveObjects", &LogoBackground::m_DomesticActiveObjects)
        .Field("m_DomesticDeActiveObjects", &LogoBackground::m_DomesticDeActiveObjects);
}

void LogoBackground::OnStart() {
    if (AppInfos::IsDomesticEdition) {
        SetActive(m_DomesticActiveObjects, true);
        SetActive(m_DomesticDeActiveObjects, false);
    }
    const std::string& channel = AppInfos::ChannelIdentifier();
    if (IsChannelOfQV(channel)) {
        TrySetActive(ChildAt(GetSceneObject(), "Logo"), false);
    } else if (channel == "appstore-vn") {
        TrySetActive(ChildAt(GetSceneObject(), "AgeTip"), true);
    }
    Refresh();
}

// The picture is loaded on the first call that finds the background enabled, so none is loaded
// while the video covers it. After a failed load m_Background stays null and the next call tries
// again.
void LogoBackground::Refresh() {
    if (DisableBackground || m_Background) {
        TrySetActive(m_Background, !DisableBackground);
        return;
    }
    m_Background = ResourceMgr::LoadGameObject(GetBackgroundPrefabPath(AppInfos::ChannelIdentifier()));
    if (m_Background) {
        m_Background->GetTransform()->SetParent(GetTransform(), false);
        // As first sibling the picture is drawn before the rest of this canvas, and so behind it.
        m_Background->GetTransform()->SetAsFirstSibling();
    }
}

// Channels starting with "qv" have a prefab of their own: "qv1" gives "BackgroundQV1.prefab". The
// others share "BackgroundVideo.prefab".
std::string LogoBackground::GetBackgroundPrefabPath(std::string_view channelIdentifier) {
    const std::string variant = IsChannelOfQV(channelIdentifier) ? Base::ToUpper(channelIdentifier) : "Video";
    return "Assets/Q9/ResNew/Loading/Prefab/Background" + variant + ".prefab";
}

void LogoBackground::SetActive(const Objects& objects, bool active) {
    for (const auto& object : objects) {
        TrySetActive(object, active);
    }
}

void GameActionRunnerOwner::RegisterType() {
    Reflect::Class<GameActionRunnerOwner>().Base<Engine::Component>();
}

} // namespace KVN
