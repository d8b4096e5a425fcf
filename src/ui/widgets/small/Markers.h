#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/canvas/HitTest.h"

#include <string>

/// Carries the localization key of its object's image, for game code to look up.
class ImageIndex : public Engine::Component {
public:
    std::string LocalizationIndex;

    static void RegisterType();
};

/// Lets touches pass through its object to what lies behind.
class TouchIgnore : public Engine::Component, public Engine::IRaycastFilter {
public:
    bool isEnable = true;

    [[nodiscard]] bool IsRaycastLocationValid(Engine::Vector2, const Engine::Camera*) override { return !isEnable; }

    static void RegisterType();
};
