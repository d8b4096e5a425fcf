// Components that mirror a layout, once, if the language is Arabic when they are created.
#pragma once

#include "platform/engine/Component.h"

namespace KVN::Localization {

/// Aligns right the left-aligned layout groups on its object and all its descendants.
class LayoutRtlAlignment : public Engine::Component {
protected:
    void OnCreate() override;
};

/// Reverses a range of its children. An end below 1 stands for the last child.
class ChildrenReorder : public Engine::Component {
public:
    int startIndex = 0;
    int endIndex = 0;

protected:
    void OnCreate() override;
};

} // namespace KVN::Localization
