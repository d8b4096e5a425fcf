#pragma once

#include "base/TypeName.h"
#include "base/async/Routine.h"

#include <memory>
#include <string>

namespace KVN::GameState {

/// A mode that is entered and left on top of the main state.
class IGAState {
public:
    virtual ~IGAState() = default;

    [[nodiscard]] virtual std::string Name() const = 0;
    virtual Base::Routine Enter() = 0;
    virtual Base::Routine Exit() = 0;
    [[nodiscard]] virtual std::string ToString() const { return Base::FullTypeName(typeid(*this)); }
};

/// For an additive state that wants to know when it is the top of the stack.
class IGASFocus {
public:
    virtual ~IGASFocus() = default;

    virtual void OnFocus() = 0;
    virtual void OnLostFocus() = 0;
};

/// An additive state that is named after its class.
class AdditiveState : public IGAState {
public:
    [[nodiscard]] std::string Name() const override { return Base::ShortTypeName(typeid(*this)); }
};

using AdditiveStatePtr = std::shared_ptr<IGAState>;

} // namespace KVN::GameState
