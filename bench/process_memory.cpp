#include "process_memory.hpp"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace palumeno::bench {
namespace {

// The number after `field` in a "Name:   value kB" file.
std::optional<long> fieldKb(const std::filesystem::path& file, std::string_view field) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(field)) return std::stol(line.substr(field.size()));
  return std::nullopt;
}

// Parent of every running process. The name in /proc/<pid>/stat may hold spaces, so read after its ')'.
std::multimap<pid_t, pid_t> childrenByParent() {
  std::multimap<pid_t, pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    pid_t pid = 0;
    if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc{}) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    pid_t parent = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2) children.emplace(parent, pid);
  }
  return children;
}

}  // namespace

std::optional<long> treePssKb(pid_t root) {
  auto children = childrenByParent();
  std::vector<pid_t> pending{root};
  long total = 0;
  bool rootSeen = false;
  while (!pending.empty()) {
    pid_t pid = pending.back();
    pending.pop_back();
    // A process may end between the listing and the read; it then has no memory to count.
    auto pss = fieldKb("/proc/" + std::to_string(pid) + "/smaps_rollup", "Pss:");
    if (pid == root) rootSeen = pss.has_value();
    total += pss.value_or(0);
    for (auto [it, end] = children.equal_range(pid); it != end; ++it) pending.push_back(it->second);
  }
  if (!rootSeen) return std::nullopt;
  return total;
}

std::optional<long> ownRssKb() { return fieldKb("/proc/self/status", "VmRSS:"); }

}  // namespace palumeno::bench
