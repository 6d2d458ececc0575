#pragma once
// A test peer written as a Python script in tests/fixtures: started with stdin and stdout on pipes, it
// announces itself with lines "<KEY> <value>" and serves until its stdin closes.
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace palumeno::testing {

class FixtureProcess {
 public:
  // Runs tests/fixtures/<script> with `arguments` and waits for a line of each key in `announced`.
  FixtureProcess(const std::string& script, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& announced);
  ~FixtureProcess();
  FixtureProcess(const FixtureProcess&) = delete;
  FixtureProcess& operator=(const FixtureProcess&) = delete;

  const std::string& said(const std::string& key) const { return said_.at(key); }

 private:
  pid_t pid_ = -1;
  int stdinFd_ = -1;
  std::map<std::string, std::string> said_;
};

}  // namespace palumeno::testing
