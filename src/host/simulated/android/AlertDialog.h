#pragma once

#include <optional>
#include <string>

namespace Simulated {

/// A system dialog as the player sees it.
struct AlertDialog {
    std::string Title;
    /// Without the tags, if it was given as HTML.
    std::string Message;
    /// A button without a label is not shown.
    std::string PositiveLabel;
    std::string NegativeLabel;
    bool Cancelable = true;
    bool LinksCanBeTapped = false;
};

/// Android's numbers.
enum class DialogButton { Positive = -1, Negative = -2 };

/// The dialog, its builder, and the text classes that its message needs.
void InstallAlertDialog();

/// The open dialog that was shown last.
[[nodiscard]] std::optional<AlertDialog> TopAlertDialog();
/// Closes that dialog and tells the button's listener on the UI thread. False when no such button is shown.
bool TapDialogButton(DialogButton button);

} // namespace Simulated
