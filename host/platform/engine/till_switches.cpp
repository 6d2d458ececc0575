#include "platform/engine/till_switches.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace palumeno::platform::engine {
namespace {

struct FeatureOff {
  const char* name;
  const char* removes;  // what the cashier would otherwise meet
};

// The page features the engine leaves out of every document. Each would draw a window of the engine's, or grab
// the pointer, above a till that shows only the shop's application.
constexpr FeatureOff kPageFeaturesOff[] = {
    {"EyeDropperAPI", "the colour picker, which grabs the pointer and reads a pixel of any window on the screen"},
    {"PictureInPictureAPI", "a video's always-on-top window, which outlives the till"},
    {"DocumentPictureInPictureAPI", "a document's always-on-top window, which outlives the till"},
};

constexpr std::array<std::string_view, 4> kFeatureLists = {
    "--enable-features=", "--disable-features=", "--enable-blink-features=", "--disable-blink-features="};

void appendNames(std::string& list, std::string_view names) {
  while (!names.empty()) {
    std::size_t comma = names.find(',');
    std::string_view name = names.substr(0, comma);
    names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
    if (name.empty()) continue;
    // The list so far, as ",a,b,", holds the name already?
    std::string bounded = "," + list + ",";
    if (bounded.find("," + std::string(name) + ",") != std::string::npos) continue;
    list.append(list.empty() ? "" : ",").append(name);
  }
}

}  // namespace

std::vector<std::string> tillEngineSwitches() {
  std::string names;
  for (const auto& feature : kPageFeaturesOff) appendNames(names, feature.name);
  return {"--disable-blink-features=" + names};
}

std::vector<std::string> joinFeatureSwitches(const std::vector<std::string>& switches) {
  std::vector<std::string> joined;
  // Where each list stands in `joined`, once it has been met.
  std::array<std::size_t, kFeatureLists.size()> at;
  at.fill(std::string::npos);
  for (const auto& one : switches) {
    auto kind = std::find_if(kFeatureLists.begin(), kFeatureLists.end(),
                             [&](std::string_view prefix) { return one.starts_with(prefix); });
    if (kind == kFeatureLists.end()) {
      joined.push_back(one);
      continue;
    }
    std::size_t index = static_cast<std::size_t>(kind - kFeatureLists.begin());
    if (at[index] == std::string::npos) {
      at[index] = joined.size();
      joined.emplace_back();
    }
    std::string names = joined[at[index]].substr(std::min(kind->size(), joined[at[index]].size()));
    appendNames(names, std::string_view(one).substr(kind->size()));
    joined[at[index]] = std::string(*kind) + names;
  }
  return joined;
}

}  // namespace palumeno::platform::engine
