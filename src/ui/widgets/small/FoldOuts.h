#pragma once

#include "platform/engine/SceneObject.h"

#include <vector>

/// Shows and hides a list in turn with each click of the button on its object.
class BtnDropDown : public Engine::Component {
public:
    Engine::Ref<Engine::SceneObject> ListView;

    void OnBtnDropDownClicked();
    /// Does not change what the next click does.
    void ListShowControl(bool showOrHide);

    static void RegisterType();

protected:
    void OnStart() override;

private:
    bool m_IsHidden = true;
};

/// Turns the scene's "IconArrow" round with each click of the button on its object.
class BtnGiftController : public Engine::Component {
public:
    static void RegisterType();

protected:
    void OnStart() override;

private:
    void OnClick();

    Engine::Ref<Engine::Transform> m_Arrow;
};

/// An accordion with at most one section open. Entry i of each list belongs to section i.
class DropDownList : public Engine::Component {
public:
    /// These open a section.
    std::vector<Engine::Ref<Engine::SceneObject>> btnDropDowns;
    std::vector<Engine::Ref<Engine::SceneObject>> listViews;
    /// These close it.
    std::vector<Engine::Ref<Engine::SceneObject>> btnHideUps;
    /// With an index that names no section, all start closed.
    int defaultListViewIndex = 0;

    static void RegisterType();

protected:
    void OnStart() override;

private:
    static constexpr int NoSection = -1;

    void ShowListView(int index);
    void HideListView(int index);
    void SetOpen(int index, bool open);

    int m_CurrentActiveIndex = NoSection;
};
