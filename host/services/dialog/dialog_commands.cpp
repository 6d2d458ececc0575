#include "services/dialog/dialog_commands.hpp"

#include "services/dialog/dialog_arguments.hpp"
#include "services/dialog/extended_path.hpp"

namespace palumeno::dialog {
namespace {

using bridge::Json;

// A path for one item, an array for the multiple modes (even of one), null when nothing was chosen.
Json pickerAnswer(platform::FilePickerMode mode, const std::optional<std::vector<std::string>>& chosen) {
  using Mode = platform::FilePickerMode;
  if (!chosen || chosen->empty()) return nullptr;
  Json paths = Json::array();
  for (const auto& path : *chosen) paths.push_back(withoutExtendedPrefix(path));
  bool several = mode == Mode::SeveralFiles || mode == Mode::SeveralFolders;
  return several ? paths : paths.front();
}

template <typename Read>
bridge::Command picker(std::shared_ptr<DialogAccess> access, Read read) {
  return [access, read](const bridge::Call& call) {
    auto request = read(call);
    if (!request) return call.fail(request.error());
    auto mode = request->mode;
    call.ok(pickerAnswer(mode, access ? access->pickFiles(std::move(*request)) : std::nullopt));
  };
}

}  // namespace

bridge::CommandSet dialogCommands(std::shared_ptr<DialogAccess> access, std::string appName) {
  bridge::CommandSet commands;
  // Each waits for the user: on a worker, so that neither the window nor other calls wait with it.
  commands.insert_or_assign("message", [access, appName](const bridge::Call& call) {
    auto request = messageRequest(call, appName);
    if (!request) return call.fail(request.error());
    platform::QuestionSpec question{request->title, request->message, request->icon, shownButtons(request->buttons)};
    call.ok(answerFor(request->buttons, access ? access->ask(std::move(question)) : std::nullopt));
  });
  commands.insert_or_assign("open", picker(access, openRequest));
  commands.insert_or_assign("save", picker(access, saveRequest));
  return commands;
}

}  // namespace palumeno::dialog
