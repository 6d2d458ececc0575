#pragma once
// What a document says of its own timeline, read in the document itself. Each script yields null until its
// figure exists, then an object of epoch milliseconds (performance.timeOrigin plus the entry's time), which
// the benchmark sets against the wall clock it read when it started.
#include <chrono>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace palumeno::bench {

// Up to the load event and the first contentful paint: navigation start, request, response end,
// DOMContentLoaded, load, the paint. A mark the engine left at zero (not taken for this navigation) is left out.
inline constexpr const char* kPaintScript = R"((() => {
  const paint = performance.getEntriesByName('first-contentful-paint')[0];
  const nav = performance.getEntriesByType('navigation')[0];
  if (!paint || !nav || !nav.loadEventStart) return null;
  const t = performance.timeOrigin, at = (ms) => (ms > 0 ? t + ms : undefined);
  return {navigation: t, request: at(nav.requestStart), response: at(nav.responseEnd),
          dcl: at(nav.domContentLoadedEventStart), load: at(nav.loadEventStart), paint: at(paint.startTime)};
})())";

// Up to DOMContentLoaded: navigation start, request, first byte of the response, the event.
inline constexpr const char* kDocumentScript = R"((() => {
  const nav = performance.getEntriesByType('navigation')[0];
  if (!nav || !nav.domContentLoadedEventStart) return null;
  const t = performance.timeOrigin, at = (ms) => (ms > 0 ? t + ms : undefined);
  return {navigation: t, request: at(nav.requestStart), response: at(nav.responseStart),
          dcl: at(nav.domContentLoadedEventStart)};
})())";

// The script's figures as milliseconds since `start`, each named "<prefix> <figure>".
inline void addTimeline(std::map<std::string, double>& figures, const std::string& prefix,
                        const nlohmann::json& timeline, std::chrono::system_clock::time_point start) {
  double startMs = std::chrono::duration<double, std::milli>(start.time_since_epoch()).count();
  for (const auto& [name, epochMs] : timeline.items()) figures[prefix + " " + name] = epochMs.get<double>() - startMs;
}

}  // namespace palumeno::bench
