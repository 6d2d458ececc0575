#include "platform/linux/stopped_processes.hpp"

#include <csignal>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace palumeno::platform::linuxos {
namespace {

struct ProcessState {
  char state = '?';
  pid_t parent = 0;
};

// "pid (name) S ppid ...": the name is the process's own choice and may hold spaces and parentheses, so the
// fields are read after its last closing parenthesis.
std::optional<ProcessState> readStat(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  ProcessState stat;
  long parent = 0;
  if (!(fields >> stat.state >> parent)) return std::nullopt;
  stat.parent = static_cast<pid_t>(parent);
  return stat;
}

}  // namespace

std::vector<pid_t> stoppedDescendants(pid_t root, const std::filesystem::path& proc) {
  std::map<pid_t, ProcessState> processes;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(proc, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 9) continue;
    if (auto stat = readStat(entry.path() / "stat")) processes[static_cast<pid_t>(std::stol(name))] = *stat;
  }
  std::set<pid_t> below{root};
  // Parents come and go in any order of pids: widen the set until it stops growing.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, stat] : processes)
      if (below.contains(stat.parent) && below.insert(pid).second) grew = true;
  }
  std::vector<pid_t> stopped;
  for (pid_t pid : below)
    if (auto it = processes.find(pid);
        pid != root && it != processes.end() && (it->second.state == 'T' || it->second.state == 't'))
      stopped.push_back(pid);
  return stopped;
}

std::size_t killStoppedDescendants(pid_t root) {
  auto stopped = stoppedDescendants(root);
  for (pid_t pid : stopped) ::kill(pid, SIGKILL);
  return stopped.size();
}

}  // namespace palumeno::platform::linuxos
