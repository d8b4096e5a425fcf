#pragma once

#include "base/Value.h"
#include "ui/windows/UIData.h"
#include "ui/windows/WindowKinds.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace KVN::UI {

enum class MsgBoxType : int32_t {
    NoneButton = 0,
    OneButton = 1,
    TwoButton = 2,
    /// Shows the close button all the same: it is the only way out.
    NoneButtonWithoutClose = 10,
    OneButtonWithoutClose = 11,
    TwoButtonWithoutClose = 12,
};

/// Which of the layout's coloured buttons serve as button 1 and button 2.
enum class ButtonColorGroup : int32_t {
    Red,
    Blue,
    Green,
    Golden,
    GoldM2,
    GreenM2,
    RedGreen,
    RedGold,
    RedBlue,
    BlueRed,
    GreenGold,
    GreenBlue,
    GoldBlue,
    BlueGold,
    RedGreenM2,
    RedGoldM2,
    GoldM2GreenM2,
    GoldGreen,
    BlueGreen,
    GreenRed,
    BlueGreenM2,
    BlueGreenM3,
    Default,
};

struct MsgBoxBtnParam {
    /// The label.
    std::string str;
    std::function<void(const Base::Value& param)> func;
    Base::Value param;
    /// For decorated buttons: an icon, the text beside it, and the text above the button.
    std::string iconDisplayPath;
    std::string btnDesc;
    std::string btnTopDesc;
    bool enable = true;
};

/// One request for a message box.
class UIMsgBoxData : public UIData {
public:
    MsgBoxType typ = MsgBoxType::NoneButton;
    ButtonColorGroup colorGroup = ButtonColorGroup::Default;
    std::string title;
    std::string content;
    /// 0 or less keeps the layout's size.
    int32_t contentFontSize = 0;
    std::optional<MsgBoxBtnParam> btn1data;
    std::optional<MsgBoxBtnParam> btn2data;
    /// With a key, the box has a check box that silences it: for the day, for ever, or else until DeInit.
    std::string remainKey;
    bool everyday = false;
    bool once = false;
    /// From the seconds since its last call to the countdown line.
    std::function<std::string(float)> countDownFunc;
    std::function<void()> infoFunc;
    EPopPanelType panelType = EPopPanelType::PopUp;
};

} // namespace KVN::UI
