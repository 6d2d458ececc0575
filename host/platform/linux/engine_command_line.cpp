/*
 * Builds the argument list the engine is started with, without starting anything. Fixed switches
 * come first, then host-resolver rules, the root-only pair, the web view's own switches and the
 * options' extra ones. The web view's switches are free text and go through the splitter, while
 * the extra ones are taken as ready arguments. The placeholder page closes the list.
 */
#include "platform/linux/engine_command_line.hpp"

namespace palumeno::platform::linuxos {

// For example, --a --b="x y" gives two arguments, --a and --b=x y. A quote left open runs to the
// end of the text, and there is no escape for a quote itself.
std::vector<std::string> splitSwitches(std::string_view text) {
  std::vector<std::string> switches;
  std::string current;
  bool inWord = false, quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      // A quote alone starts a word, so "" yields an empty argument instead of vanishing.
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
      if (inWord) switches.push_back(std::move(current));
      // The move leaves the string in an unspecified state, so it is cleared before the next word.
      current.clear();
      inWord = false;
    } else {
      current += c;
      inWord = true;
    }
  }
  if (inWord) switches.push_back(std::move(current));
  return switches;
}

std::vector<std::string> engineCommandLine(const EngineOptions& options, const WindowSpec& window,
                                           const WebViewSpec& webView, bool asRoot) {
  std::vector<std::string> switches = {
      "--remote-debugging-pipe",
      "--user-data-dir=" + webView.profileDir.string(),
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-default-apps",
      "--disable-extensions",
      "--site-per-process",
      "--class=palumeno",
      "--window-size=" + std::to_string(window.width) + "," + std::to_string(window.height),
  };
  // Private host names must never reach a resolver, even if an interception were missed.
  std::string rules;
  // A scheme named app adds "MAP app.localhost ~NOTFOUND"; further rules follow after a comma, all
  // in one switch.
  for (const auto& scheme : webView.schemes)
    rules += (rules.empty() ? "" : ", ") + ("MAP " + scheme.name + ".localhost ~NOTFOUND");
  for (const auto& rule : options.hostResolverRules) rules += (rules.empty() ? "" : ", ") + rule;
  if (!rules.empty()) switches.push_back("--host-resolver-rules=" + rules);
  if (asRoot) switches.insert(switches.end(), {"--no-sandbox", "--test-type"});
  for (const auto& text : webView.engineSwitches)
    for (auto& one : splitSwitches(text)) switches.push_back(std::move(one));
  switches.insert(switches.end(), options.extraSwitches.begin(), options.extraSwitches.end());
  // A placeholder page: a private address on the command line would be requested before interception is set up.
  std::string placeholder = "data:text/html,<title>" + std::string(window.title) + "</title>";
  if (options.headless) {
    switches.emplace_back("--headless=new");
    switches.push_back(placeholder);
  } else {
    switches.emplace_back("--ozone-platform=x11");
    switches.push_back("--app=" + placeholder);
  }
  return switches;
}

}  // namespace palumeno::platform::linuxos
