#pragma once
// The button sets of message dialogs: what each shows and how a pressed button becomes the page's answer.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.hpp"

namespace palumeno::dialog {

enum class ButtonSet { Ok, OkCancel, YesNo, YesNoCancel, OkCustom, OkCancelCustom, YesNoCancelCustom };

// A set and, for the custom sets, its labels in the order shown (one, two or three).
struct MessageButtons {
  ButtonSet set = ButtonSet::Ok;
  std::vector<std::string> labels;
};

// How many labels a set takes: none for the sets of the system's own buttons.
std::size_t labelCount(ButtonSet set);

// The buttons as the dialog shows them, in order.
std::vector<platform::DialogButton> shownButtons(const MessageButtons& buttons);

// The answer for the button at that index of shownButtons(); none (dismissed) or an index past the end is
// "Cancel". A custom label is answered unchanged.
std::string answerFor(const MessageButtons& buttons, std::optional<std::size_t> pressed);

}  // namespace palumeno::dialog
