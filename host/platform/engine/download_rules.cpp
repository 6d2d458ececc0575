#include "platform/engine/download_rules.hpp"

#include <algorithm>

namespace palumeno::platform::engine {

std::optional<std::string> frameRefusal(const Json* answer, const std::vector<std::string>& ownOrigins) {
  const bool answered = answer && answer->is_array() && answer->size() == 2;
  const bool clicked = answered && (*answer)[0] == true;
  const std::string origin = answered && (*answer)[1].is_string() ? (*answer)[1].get<std::string>() : "";
  if (std::find(ownOrigins.begin(), ownOrigins.end(), origin) == ownOrigins.end())
    return "a frame of " + (origin.empty() ? std::string("an unknown origin") : origin) + " may not download";
  if (!clicked) return "no click of the user started it";
  return std::nullopt;
}

std::optional<std::string> sizeRefusal(std::uint64_t size, std::uint64_t received, std::optional<std::uint64_t> free) {
  size = std::max(size, received);
  if (size > kDownloadMaxBytes) return "it is larger than 1 GiB";
  // What is written so far is on the disk already; what is still to come must leave enough free.
  if (free && *free < kDownloadKeepFree + (size - received)) return "less than 1 GiB of disk would be left";
  return std::nullopt;
}

}  // namespace palumeno::platform::engine
