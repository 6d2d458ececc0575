#include "platform/windows/task_dialog_content.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <regex>

namespace palumeno::platform::windowsos {
namespace {

constexpr std::string_view kZeroWidthSpace = "\u200B";
constexpr int kFirstOtherLabel = 1100;

// The system's button identifiers (IDOK, IDCANCEL, IDYES, IDNO).
const std::map<StockButton, int>& stockIds() {
  static const std::map<StockButton, int> table = {
      {StockButton::Ok, 1}, {StockButton::Cancel, 2}, {StockButton::Yes, 6}, {StockButton::No, 7}};
  return table;
}

std::string plain(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '<') out += kZeroWidthSpace;
  }
  return out;
}

// A message whose buttons are all labelled by the page: one, two or three of them, with the identifiers the
// dialog service answers by.
const std::vector<int>* labelledIds(const std::vector<DialogButton>& buttons) {
  static const std::array<std::vector<int>, 3> kByCount = {std::vector<int>{1000}, std::vector<int>{1000, 1001},
                                                           std::vector<int>{1004, 1008, 1001}};
  if (buttons.empty() || buttons.size() > kByCount.size() ||
      std::ranges::any_of(buttons, [](const DialogButton& b) { return b.stock.has_value(); }))
    return nullptr;
  return &kByCount[buttons.size() - 1];
}

}  // namespace

std::string linkedTaskDialogContent(std::string_view text) {
  static const std::regex address(R"(https?://[^\s<>"]+[^\s<>".,;:!?)])");
  std::string content;
  std::string whole(text);
  auto last = whole.cbegin();
  for (std::sregex_iterator it(whole.begin(), whole.end(), address), end; it != end; ++it) {
    content += plain(std::string(last, (*it)[0].first));
    content.append("<a href=\"").append(it->str()).append("\">").append(it->str()).append("</a>");
    last = (*it)[0].second;
  }
  return content + plain(std::string(last, whole.cend()));
}

std::vector<int> taskDialogButtonIds(const std::vector<DialogButton>& buttons) {
  if (const auto* ids = labelledIds(buttons)) return *ids;
  std::vector<int> ids;
  for (std::size_t i = 0; i < buttons.size(); ++i)
    ids.push_back(buttons[i].stock ? stockIds().at(*buttons[i].stock) : kFirstOtherLabel + static_cast<int>(i));
  return ids;
}

std::optional<std::size_t> pressedButton(const std::vector<int>& ids, int identifier) {
  auto at = std::ranges::find(ids, identifier);
  if (at == ids.end()) return std::nullopt;
  return static_cast<std::size_t>(at - ids.begin());
}

}  // namespace palumeno::platform::windowsos
