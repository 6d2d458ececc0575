#pragma once
// The system's file and folder pickers (the Common Item Dialogs), shown and answered on the calling thread.
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.hpp"

namespace palumeno::platform::windowsos {

// Shows the picker modal to its owner and waits for it, in a single-threaded COM apartment that the calling
// thread enters and leaves. The chosen items' file-system paths in UTF-8, in the dialog's order; none when
// cancelled, when the picker could not be set up or shown, or when a chosen item has no file-system path.
std::optional<std::vector<std::string>> runItemDialog(const FilePickerSpec& picker);

}  // namespace palumeno::platform::windowsos
