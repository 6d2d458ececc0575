#pragma once
// What the top document says of the web view, as the host's own world reports it.
#include <cstddef>

#include <nlohmann/json.hpp>

namespace palumeno::platform::engine {

// The web view's size, scale and theme, in the top document's CSS pixels.
struct ViewMetrics {
  double innerWidth = 0, innerHeight = 0, outerWidth = 0, outerHeight = 0, scale = 1;
  bool dark = false;
};

// The i-th number of a JSON pair such as [x, y]; 0 when the pair is not one.
inline double numberAt(const nlohmann::json& pair, std::size_t i) {
  return pair.is_array() && pair.size() == 2 && pair[i].is_number() ? pair[i].get<double>() : 0.0;
}

}  // namespace palumeno::platform::engine
