#pragma once
// What a till's engine leaves out, in the engine's own words: its switches. Both systems' engines are the same
// engine and read these; each system adds what only its own engine has, and its settings.
#include <string>
#include <vector>

namespace palumeno::platform::engine {

// The engine's switches that leave out, for every page, what would summon the engine's own interface or reach
// outside the window.
std::vector<std::string> tillEngineSwitches();

// The same switches with each feature list (--enable-features, --disable-features, --enable-blink-features,
// --disable-blink-features) joined into one, where the first of its kind stood: the engine reads only the last
// of a switch given twice, and a list given later would undo an earlier one. Names repeat once.
std::vector<std::string> joinFeatureSwitches(const std::vector<std::string>& switches);

}  // namespace palumeno::platform::engine
