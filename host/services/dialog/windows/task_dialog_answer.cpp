/*
 * Maps a task dialog's button identifier to the page's answer. Common identifiers are answered
 * directly; others are looked up in the set's row, and their position goes to answerFor(). Rows
 * must therefore keep the slot order of shownButtons().
 */
#include "services/dialog/windows/task_dialog_answer.hpp"

#include <algorithm>
#include <map>
#include <vector>

namespace palumeno::dialog {
namespace {

constexpr int kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7;

// The identifier of each button of a set, in the order shownButtons() gives them.
const std::map<ButtonSet, std::vector<int>>& identifiers() {
  static const std::map<ButtonSet, std::vector<int>> table = {
      {ButtonSet::Ok, {kIdOk}},
      {ButtonSet::OkCancel, {kIdOk, kIdCancel}},
      {ButtonSet::YesNo, {kIdYes, kIdNo}},
      {ButtonSet::YesNoCancel, {kIdYes, kIdNo, kIdCancel}},
      {ButtonSet::OkCustom, {1000}},
      {ButtonSet::OkCancelCustom, {1000, 1001}},
      {ButtonSet::YesNoCancelCustom, {1004, 1008, 1001}},
  };
  return table;
}

}  // namespace

const std::vector<int>& windowsButtonIdentifiers(ButtonSet set) { return identifiers().at(set); }

std::string answerForWindowsButton(const MessageButtons& buttons, int identifier) {
  static const std::map<int, std::string> common = {
      {kIdOk, "Ok"}, {kIdCancel, "Cancel"}, {kIdYes, "Yes"}, {kIdNo, "No"}};
  // Checked before the set, so 2 answers "Cancel" even when the set has only custom buttons.
  if (auto it = common.find(identifier); it != common.end()) return it->second;
  const auto& shown = identifiers().at(buttons.set);
  // For YesNoCancelCustom, 1008 is at position 1 and gives the second label; 1000 is not in that
  // row and gives "Cancel".
  auto at = std::ranges::find(shown, identifier);
  return at == shown.end() ? "Cancel" : answerFor(buttons, static_cast<std::size_t>(at - shown.begin()));
}

}  // namespace palumeno::dialog
