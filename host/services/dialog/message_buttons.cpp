/*
 * Turns a button set into dialog buttons, and a pressed index back into an answer. Counting
 * labels, listing buttons and answering all read the same table row, so an index into the shown
 * buttons is also an index into the slots. No row mixes stock and custom slots, which lets that
 * index pick the label too. A set without a row makes at() throw.
 */
#include "services/dialog/message_buttons.hpp"

#include <algorithm>
#include <map>

namespace palumeno::dialog {
namespace {

using platform::StockButton;

// One button of a set: the system's own (stock) or the next custom label.
struct Slot {
  std::optional<StockButton> stock;
};

const std::map<ButtonSet, std::vector<Slot>>& slots() {
  static const std::map<ButtonSet, std::vector<Slot>> table = {
      {ButtonSet::Ok, {{StockButton::Ok}}},
      {ButtonSet::OkCancel, {{StockButton::Ok}, {StockButton::Cancel}}},
      {ButtonSet::YesNo, {{StockButton::Yes}, {StockButton::No}}},
      {ButtonSet::YesNoCancel, {{StockButton::Yes}, {StockButton::No}, {StockButton::Cancel}}},
      {ButtonSet::OkCustom, {{std::nullopt}}},
      {ButtonSet::OkCancelCustom, {{std::nullopt}, {std::nullopt}}},
      {ButtonSet::YesNoCancelCustom, {{std::nullopt}, {std::nullopt}, {std::nullopt}}},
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
  // A custom slot without a label answers "Cancel": OkCancelCustom with one label, pressed at
  // index 1, has no labels[1] to read.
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

}  // namespace palumeno::dialog
