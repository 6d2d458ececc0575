/*
 * Runs a Python script as a child process, collects its "<KEY> <value>" lines until each announced
 * key has come, and ends it by closing its stdin. The constructor blocks until the announcement is
 * complete, so those keys can be looked up as soon as the object exists. The destructor blocks
 * until the child has exited.
 */
#include "fixture_process.hpp"

#include <cstdio>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace palumeno::testing {

FixtureProcess::FixtureProcess(const std::string& script, const std::vector<std::string>& arguments,
                               const std::vector<std::string>& announced) {
  std::string path = std::string(PALUMENO_FIXTURES_DIR) + "/" + script;
  std::vector<char*> argv = {const_cast<char*>("python3"), path.data()};
  std::vector<std::string> copies = arguments;
  for (auto& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    // A write end left open in the child would keep its own stdin from ever reaching end-of-file,
    // and the destructor would wait forever.
    close(in[1]);
    close(out[0]);
    execvp("python3", argv.data());
    _exit(127);
  }
  close(in[0]);
  // With this copy open, fgets would not see end-of-file if the script died early.
  close(out[1]);
  stdinFd_ = in[1];
  FILE* output = fdopen(out[0], "r");
  auto complete = [&] {
    for (const auto& key : announced)
      if (!said_.contains(key)) return false;
    return true;
  };
  char line[1024];
  while (!complete() && fgets(line, sizeof line, output)) {
    std::string text(line);
    text = text.substr(0, text.find_last_not_of("\r\n") + 1);
    // "PORT 8443" is stored as PORT with the value 8443; only the first space splits, so a value
    // may contain more.
    if (auto space = text.find(' '); space != std::string::npos) said_[text.substr(0, space)] = text.substr(space + 1);
  }
  fclose(output);
  if (!complete()) throw std::runtime_error(script + " did not start");
}

FixtureProcess::~FixtureProcess() {
  close(stdinFd_);
  int status = 0;
  waitpid(pid_, &status, 0);
}

}  // namespace palumeno::testing
