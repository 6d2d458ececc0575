#pragma once
// The dialog commands' arguments, read from the page's call; every fault is the bridge's argument error.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bridge/commands.hpp"
#include "platform/dialogs.hpp"
#include "services/dialog/message_buttons.hpp"
#include "support/result.hpp"

namespace palumeno::dialog {

struct MessageRequest {
  std::string title;
  std::string message;
  platform::DialogIcon icon = platform::DialogIcon::Info;
  MessageButtons buttons;
};

// title, message, kind and buttons, in that order; `defaultTitle` when the title is absent or null.
Result<MessageRequest> messageRequest(const bridge::Call& call, const std::string& defaultTitle);

// The icon for a kind: "warning" and "error" in any case, the information icon for every other text.
platform::DialogIcon iconForKind(const std::string& kind);

// The button set in its JSON form: one of the four unit names, or an object with a single custom key.
Result<MessageButtons> readButtons(const bridge::Call& call, const bridge::Json& value);

// The options of open and save, ready for the picker but for the owner window.
Result<platform::FilePickerSpec> openRequest(const bridge::Call& call);
Result<platform::FilePickerSpec> saveRequest(const bridge::Call& call);

// Where a picker starts for a defaultPath: an existing folder is the starting folder; anything else is split
// into its parent folder (when not empty) and a proposed name. Repeated separators and "." components go.
struct StartPlace {
  std::optional<std::filesystem::path> folder;
  std::optional<std::string> fileName;
};
StartPlace startPlace(const std::string& defaultPath);

}  // namespace palumeno::dialog
