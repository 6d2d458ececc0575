#pragma once
// What the host's own world of a document posts to the host (drags, the field menu, the window's view), read as
// outside input: the world runs beside the page's scripts, which can reach the events it reports on.
#include <cstddef>
#include <optional>

#include <nlohmann/json.hpp>

namespace palumeno::platform::engine {

// Far above the largest report the host's world makes (a field's state, a drag's position, the view's size).
inline constexpr std::size_t kMaxHostWorldReportBytes = std::size_t{16} * 1024;
inline constexpr std::size_t kMaxHostWorldReportDepth = 8;

// The report an engine's Runtime.bindingCalled event carries, as a JSON object; none when its payload is missing,
// not text, larger or deeper than a report can be, not JSON, or not an object.
std::optional<nlohmann::json> readHostWorldReport(const nlohmann::json& bindingCalled);

}  // namespace palumeno::platform::engine
