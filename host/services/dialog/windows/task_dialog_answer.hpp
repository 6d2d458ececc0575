#pragma once
// A Windows task dialog tells which button was pressed by its identifier, not by its place.
#include <string>
#include <vector>

#include "services/dialog/message_buttons.hpp"

namespace palumeno::dialog {

// The answer for a Windows task dialog's result: the common button identifiers (IDOK 1, IDCANCEL 2, IDYES 6,
// IDNO 7) give "Ok", "Cancel", "Yes", "No"; 1000, 1001, 1004 and 1008 give the label of the custom button with
// that identifier where the set has one; anything else "Cancel".
std::string answerForWindowsButton(const MessageButtons& buttons, int identifier);

// The identifier of each button of the set, in the order shownButtons() gives them.
const std::vector<int>& windowsButtonIdentifiers(ButtonSet set);

}  // namespace palumeno::dialog
