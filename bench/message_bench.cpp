// The host's memory for one huge message from a framed page: a text of 16M to 256M characters logged, posted
// to the host, made the frame's own address, posted to the ipc scheme and given to a call, each once per size. Before
// each the host's peak resident set is reset; after each, once a call from the framed page has been answered, the peak
// is read, and again the resident set once the host has settled (a few more calls, a second's pause).
// Goal: every peak within 64 MiB of the host's baseline (its resident set before the first message), every
// settled figure within 8 MiB of it.
// Usage: message_bench [largest size in Mi characters, default 256]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "engine_harness.hpp"
#include "framed_service_test_base.hpp"
#include "process_memory.hpp"

using namespace palumeno;
using namespace palumeno::testing;
using namespace std::chrono_literals;

namespace {

long statusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field)) return std::atol(line.c_str() + std::string(field).size());
  return 0;
}

// Resets the peak resident set to the present one.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Way {
  const char* name;
  const char* script;  // SIZE is the text's length
};
const Way kWays[] = {
    {"console.log", "console.log('l'.repeat(SIZE));"},
    {"binding post", "window.ipc.postMessage('p'.repeat(SIZE));"},
    {"replaceState", "history.replaceState(null, '', location.pathname + '#' + 'a'.repeat(SIZE));"},
    {"ipc POST",
     "await fetch('http://ipc.localhost/plugin%3Aapp%7Cversion', {method: 'POST', body: 'x'.repeat(SIZE),"
     " headers: {'Content-Type': 'application/json'}}).catch(() => {});"},
    // A call's argument, as the bridge's page script sends it: over the ipc scheme, refused by its size.
    {"invoke", "await window.__BRIDGE__.core.invoke('plugin:app|version', {text: 'i'.repeat(SIZE)}).catch(() => {});"},
};

std::string attack(const Way& way, long size) {
  std::string body = way.script;
  body.replace(body.find("SIZE"), 4, std::to_string(size));
  return "(async () => { " + body + " return true; })()";
}

}  // namespace

int main(int argc, char** argv) {
  long largest = argc > 1 ? std::atol(argv[1]) : 256;
  TempFolder data;
  HostedSite site(std::string(hostConfig().serviceHost));
  HostUnderTest host(&site, data.path());
  if (!host.waitForLoads(1)) return std::fprintf(stderr, "the shell page never loaded\n"), 1;
  auto framed = host.frameWithUrl(kServiceStartAddress, 30s);
  if (!framed) return std::fprintf(stderr, "the framed service never showed\n"), 1;
  const std::string call = "window.__BRIDGE__.core.invoke('plugin:app|version').then(() => 'answered', String)";
  for (int i = 0; i < 20; ++i) (void)host.eval(call, *framed);
  std::this_thread::sleep_for(1s);
  const long baseline = statusKb("VmRSS:");
  std::printf("host baseline resident set: %.1f MiB\n", baseline / 1024.0);
  long worstPeak = 0, worstSettled = 0;
  for (const auto& way : kWays)
    for (long mi = 16; mi <= largest; mi *= 2) {
      resetPeak();
      auto started = std::chrono::steady_clock::now();
      auto sent = host.eval(attack(way, mi << 20), *framed, 300s);
      auto answered = host.eval(call, *framed, 300s);
      double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      const long peak = statusKb("VmHWM:");
      for (int i = 0; i < 5; ++i) (void)host.eval(call, *framed);
      std::this_thread::sleep_for(1s);
      const long settled = statusKb("VmRSS:");
      worstPeak = std::max(worstPeak, peak - baseline);
      worstSettled = std::max(worstSettled, settled - baseline);
      std::printf("%-13s %4ldM characters: peak +%7.1f MiB, settled %+6.1f MiB, %5.1f s%s%s\n", way.name, mi,
                  (peak - baseline) / 1024.0, (settled - baseline) / 1024.0, seconds, sent ? "" : " (the page failed)",
                  answered ? "" : " (no answer afterwards)");
      std::fflush(stdout);
    }
  std::printf("host peak beyond baseline, worst: %.1f MiB (goal <= 64 MiB)\n", worstPeak / 1024.0);
  std::printf("host settled beyond baseline, worst: %.1f MiB (goal <= 8 MiB)\n", worstSettled / 1024.0);
  return 0;
}
