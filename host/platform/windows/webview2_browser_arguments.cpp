#include "platform/windows/webview2_browser_arguments.hpp"

#include <iterator>

#include "platform/engine/till_switches.hpp"
#include "platform/windows/wide_text.hpp"
#include "platform/windows/windows_command_line.hpp"

namespace palumeno::platform::windowsos {

std::wstring webView2BrowserArguments(const std::vector<std::string>& configured) {
  std::vector<std::string> switches;
  for (const auto& text : configured) {
    // A command line's first word is its program's name, read by other rules: a stand-in takes its place.
    auto words = splitWindowsCommandLine("engine " + text);
    switches.insert(switches.end(), std::make_move_iterator(words.begin() + 1), std::make_move_iterator(words.end()));
  }
  for (auto& one : engine::tillEngineSwitches()) switches.push_back(std::move(one));
  std::string line;
  for (const auto& one : engine::joinFeatureSwitches(switches))
    line.append(line.empty() ? "" : " ").append(quoteWindowsArgument(one));
  return toWide(line);
}

}  // namespace palumeno::platform::windowsos
