#include "platform/windows/webview2_runtime_version.hpp"

#include <array>
#include <charconv>
#include <optional>

namespace palumeno::platform::windowsos {
namespace {

using Version = std::array<unsigned, 4>;

// The four numbers at the text's start; whatever follows a blank (the channel) is not part of them.
std::optional<Version> parse(std::string_view text) {
  text = text.substr(0, text.find(' '));
  Version parts{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parts[i]);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    if (i + 1 < parts.size()) {
      if (!text.starts_with('.')) return std::nullopt;
      text.remove_prefix(1);
    }
  }
  if (!text.empty()) return std::nullopt;
  return parts;
}

}  // namespace

bool runtimeAtLeast(std::string_view version, std::string_view minimum) {
  auto have = parse(version);
  auto need = parse(minimum);
  return have && need && *have >= *need;
}

}  // namespace palumeno::platform::windowsos
