#include "platform/linux/engine_command_line.hpp"

#include "platform/engine/till_switches.hpp"

namespace palumeno::platform::linuxos {
namespace {

struct Switch {
  const char* text;
  const char* removes;  // what the cashier would otherwise meet
};

// What this system's engine alone has, left out of a till beside the page features both engines leave out
// (engine/till_switches.cpp) and the profile's settings (profile_preferences.cpp).
constexpr Switch kTillSwitches[] = {
    {"--disable-features=MediaRouter", "the cast sheet a page's presentation request draws, and casting itself"},
    {"--disable-features=GlobalMediaControls", "the media sheet of whatever plays"},
    {"--disable-features=Translate", "the offer to translate a page of another language than the engine's"},
    // Every prompt the host has not settled beforehand: a page's wish to handle web+ links, storage access,
    // and any kind the engine adds later. The permissions a till grants are the profile's own settings.
    {"--deny-permission-prompts", "the engine's permission bubbles, answered no without showing"},
    {"--hide-crash-restore-bubble", "the offer to restore pages after the host has started a dead engine again"},
};

}  // namespace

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
  for (const auto& scheme : webView.schemes)
    rules += (rules.empty() ? "" : ", ") + ("MAP " + scheme.name + ".localhost ~NOTFOUND");
  for (const auto& rule : options.hostResolverRules) rules += (rules.empty() ? "" : ", ") + rule;
  if (!rules.empty()) switches.push_back("--host-resolver-rules=" + rules);
  if (asRoot) switches.insert(switches.end(), {"--no-sandbox", "--test-type"});
  for (const auto& text : webView.engineSwitches)
    for (auto& one : splitSwitches(text)) switches.push_back(std::move(one));
  for (const auto& one : kTillSwitches) switches.emplace_back(one.text);
  for (auto& one : engine::tillEngineSwitches()) switches.push_back(std::move(one));
  switches.insert(switches.end(), options.extraSwitches.begin(), options.extraSwitches.end());
  switches = engine::joinFeatureSwitches(switches);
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
