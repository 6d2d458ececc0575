#include "child_peak.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace palumeno::bench {
namespace {

// ru_maxrss is the kernel's own high-water mark of the process, in KiB. A forked child's mark starts at its
// resident set at the fork, so, read before and after the job in a child that does nothing else, it gives the
// job's peak growth on a heap that no earlier round has left memory in. (VmHWM reset through clear_refs would
// do the same in-process, but needs /proc/self/clear_refs writable and inherits the earlier rounds' heap.)
long maxRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void writeAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    ssize_t written = write(fd, text.data() + done, text.size() - done);
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

// The report on the pipe: "failed <reason>", or "ok" and a line "<name>\t<value>" for each figure.
std::string report(const std::optional<std::string>& failure, const Figures& figures) {
  if (failure) return "failed " + *failure;
  std::string text = "ok\n";
  for (const auto& [name, value] : figures) text += name + "\t" + std::to_string(value) + "\n";
  return text;
}

}  // namespace

ChildRun runInChild(const std::function<std::optional<std::string>(Figures& figures)>& job) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {{}, "no pipe for the child's report"};
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return {{}, "fork failed"};
  }
  if (pid == 0) {
    close(pipeEnds[0]);
    Figures figures;
    long before = maxRssKb();
    auto start = std::chrono::steady_clock::now();
    auto failure = job(figures);
    figures["ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    figures["memory peak growth"] = (maxRssKb() - before) / 1024.0;
    writeAll(pipeEnds[1], report(failure, figures));
    // Nothing the parent owns is torn down twice.
    _exit(0);
  }
  close(pipeEnds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (text.starts_with("failed ")) return {{}, text.substr(7)};
  if (!text.starts_with("ok\n") || !WIFEXITED(status))
    return {{}, "the child ended without a report (status " + std::to_string(status) + ")"};
  ChildRun run;
  for (std::size_t at = 3; at < text.size();) {
    auto end = text.find('\n', at);
    auto tab = text.find('\t', at);
    if (end == std::string::npos || tab > end) break;
    run.figures[text.substr(at, tab - at)] = std::strtod(text.c_str() + tab + 1, nullptr);
    at = end + 1;
  }
  return run;
}

}  // namespace palumeno::bench
