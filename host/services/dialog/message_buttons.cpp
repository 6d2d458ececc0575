#include "services/dialog/message_buttons.hpp"

#include <algorithm>
#include <map>

namespace palumeno::dialog {
namespace {

using platform::StockButton;

// One button of a set: the system's own (stock) or the next custom label, and its Windows identifier.
struct Slot {
  std::optional<StockButton> stock;
  int windowsId;
};

constexpr int kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7;

const std::map<ButtonSet, std::vector<Slot>>& slots() {
  static const std::map<ButtonSet, std::vector<Slot>> table = {
      {ButtonSet::Ok, {{StockButton::Ok, kIdOk}}},
      {ButtonSet::OkCancel, {{StockButton::Ok, kIdOk}, {StockButton::Cancel, kIdCancel}}},
      {ButtonSet::YesNo, {{StockButton::Yes, kIdYes}, {StockButton::No, kIdNo}}},
      {ButtonSet::YesNoCancel,
       {{StockButton::Yes, kIdYes}, {StockButton::No, kIdNo}, {StockButton::Cancel, kIdCancel}}},
      {ButtonSet::OkCustom, {{std::nullopt, 1000}}},
      {ButtonSet::OkCancelCustom, {{std::nullopt, 1000}, {std::nullopt, 1001}}},
      {ButtonSet::YesNoCancelCustom, {{std::nullopt, 1004}, {std::nullopt, 1008}, {std::nullopt, 1001}}},
  };
  return table;
}

const std::map<StockButton, std::string>& stockAnswers() {
  static const std::map<StockButton, std::string> table = {
      {StockButton::Ok, "Ok"}, {StockButton::Cancel, "Cancel"}, {StockButton::Yes, "Yes"}, {StockButton::No, "No"}};
  return table;
}

// The answer of the slot at `index`: the stock button's name, or its label.
std::string answerAt(const MessageButtons& buttons, std::size_t index) {
  const auto& set = slots().at(buttons.set);
  if (index >= set.size()) return "Cancel";
  if (set[index].stock) return stockAnswers().at(*set[index].stock);
  return index < buttons.labels.size() ? buttons.labels[index] : "Cancel";
}

}  // namespace

std::size_t labelCount(ButtonSet set) {
  const auto& set_slots = slots().at(set);
  return static_cast<std::size_t>(std::ranges::count_if(set_slots, [](const Slot& s) { return !s.stock; }));
}

std::vector<platform::DialogButton> shownButtons(const MessageButtons& buttons) {
  std::vector<platform::DialogButton> shown;
  const auto& set = slots().at(buttons.set);
  for (std::size_t i = 0; i < set.size(); ++i)
    shown.push_back({set[i].stock, set[i].stock || i >= buttons.labels.size() ? std::string() : buttons.labels[i]});
  return shown;
}

std::string answerFor(const MessageButtons& buttons, std::optional<std::size_t> pressed) {
  return pressed ? answerAt(buttons, *pressed) : "Cancel";
}

std::string answerForWindowsButton(const MessageButtons& buttons, int identifier) {
  static const std::map<int, std::string> common = {
      {kIdOk, "Ok"}, {kIdCancel, "Cancel"}, {kIdYes, "Yes"}, {kIdNo, "No"}};
  if (auto it = common.find(identifier); it != common.end()) return it->second;
  const auto& set = slots().at(buttons.set);
  auto slot = std::ranges::find(set, identifier, &Slot::windowsId);
  return slot == set.end() ? "Cancel" : answerAt(buttons, static_cast<std::size_t>(slot - set.begin()));
}

}  // namespace palumeno::dialog
