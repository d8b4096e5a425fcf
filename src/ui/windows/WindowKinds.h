#pragma once

#include <cstdint>

namespace KVN::UI {

/// A window's kind settles its input mask, its background, and what it does to the windows and the map below it.
enum class EPopPanelType : int32_t {
    Other,
    FullScreen,
    PopUp,
    Bubble,
    Mask,
    Exclusive,
    AllMask,
    /// Closes all other windows of its group, and is closed by the next one.
    PopUpMaskExclusive,
    PopupNoMask,
    CanDragBlockClick,
    AllMaskWithoutBlur,
    AllMaskWithoutBlurWithEvent,
    FullScreenAndCloseMapCamera,
};

/// How a kind's input mask behaves.
struct UIOperationMode {
    bool blockClick = false;
    bool blockDrag = false;
    bool clickClose = false;
    bool dragClose = false;
    bool blockCameraZoom = false;
};

/// Fixed drawing orders. Auto takes the window manager's next one, from 100 upwards.
enum class ESortingOrder : int32_t {
    Auto = 0,
    BlurBackground = 1,
    HUDMain = 2,
    SceneUi = 10,
    CommonTopUi = 10010,
    FightPause = 11010,
    SceneLoading = 20010,
    GlobalMsgBox = 20020,
    SkillTips = 20030,
    FloatTips = 20040,
    FightMonsterTips = 20050,
    GuideMaskLayer = 10011,
    TouchLayer = 30010,
    MaxOrder = 32767,
    BasePlus2 = 30,
    BasePlus1 = 20,
    Base = 10,
    Map = -1,
    MapMinus1 = -10,
    MapMinus2 = -20,
    MapHalo = -100,
};

} // namespace KVN::UI
