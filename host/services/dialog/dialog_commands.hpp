#pragma once
// The dialog service's bridge commands: message, open and save.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/commands.hpp"
#include "platform/dialogs.hpp"

namespace palumeno::dialog {

// The way from a command on a worker to the dialogs, which live on the window's thread. Each call waits until
// the user answers, or until the program ends, which counts as dismissed.
class DialogAccess {
 public:
  virtual ~DialogAccess() = default;
  // The index of the pressed button; none when dismissed or not shown.
  virtual std::optional<std::size_t> ask(platform::QuestionSpec question) = 0;
  // The chosen paths; none when cancelled or not shown.
  virtual std::optional<std::vector<std::string>> pickFiles(platform::FilePickerSpec picker) = 0;
};

// Each waits until the user answers.
inline constexpr CommandDeclaration kDialogCommands[] = {{"message"}, {"open"}, {"save"}};
inline constexpr CommandGroup kDialogGroup{"dialog", "dialog", kDialogCommands};

// Without `access` (a program with no window) every message answers "Cancel" and every picker null.
bridge::CommandSet dialogCommands(std::shared_ptr<DialogAccess> access, std::string appName);

}  // namespace palumeno::dialog
