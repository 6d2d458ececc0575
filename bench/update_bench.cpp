// The update service against command-line peers, both on the tests' loopback HTTPS update server (its own test
// CA, trusted by both sides through a file), in the same run:
//   download  a file of random bytes, signed prehashed as `minisign -S` signs by default, fetched and verified
//             by downloadUpdate with the minisign public key, against `curl -o <file>` followed by
//             `minisign -V` on that file. Each host round runs in a fresh child process, which reports the
//             download's wall time and how far it raised the child's peak resident set (see child_peak.cpp);
//             the peer's time includes starting its two processes and writing the file to the page cache.
//   check     checkForUpdate against the server's manifest route, against one curl process per round fetching
//             the same URL (start-up included), and against one curl process fetching it K times, over one
//             kept-alive connection and with a new connection and TLS handshake per request (Connection:
//             close, no session reuse), which is what the host does: a fresh client for every check.
// The two sides alternate round by round, each going first in every other round, after one uncounted round of
// each, so that a slow phase of the machine and a cold cache fall on both.
// Usage: update_bench [MiB] [download rounds] [check rounds] [requests in one curl]   (200 5 50 50)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench_setup.hpp"
#include "child_peak.hpp"
#include "minisign_tool.hpp"
#include "round_guard.hpp"
#include "run_program.hpp"
#include "services/updater/update_check.hpp"
#include "services/updater/update_download.hpp"
#include "tally.hpp"
#include "update_server.hpp"

using namespace palumeno;
using namespace palumeno::bench;
using namespace palumeno::updater;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Kinds of run.
constexpr const char* kHostDownload = "host download";
constexpr const char* kPeerDownload = "curl + minisign";
constexpr const char* kHostCheck = "host check";
constexpr const char* kCurlCheck = "curl check";
constexpr const char* kCurlKeptAlive = "curl batch, kept-alive";
constexpr const char* kCurlNewConnections = "curl batch, new connections";
// Runs of the one-process curl batches, each kind.
constexpr int kBatches = 5;

struct Setup {
  long megabytes = 200;
  int downloadRounds = 5;
  int checkRounds = 50;
  int batchRequests = 50;
  fs::path folder;
  std::string fileUrl;
  std::string manifestUrl;
  std::string caFile;
  fs::path publicKey;
  fs::path signature;
};

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::uint64_t fileBytes(const Setup& s) { return static_cast<std::uint64_t>(s.megabytes) * 1024 * 1024; }

// Wall time of `run`, counted under `kind` when it answers nothing, reported and counted as failed otherwise.
void timed(Tally& tally, const char* kind, const std::function<std::optional<std::string>()>& run, double per = 1) {
  auto start = std::chrono::steady_clock::now();
  auto failure = run();
  double ms = msSince(start);
  if (failure) {
    std::fprintf(stderr, "%s failed: %s\n", kind, failure->c_str());
    return tally.failed(kind);
  }
  tally.counted(kind, {{"ms", ms / per}});
}

std::optional<std::string> exitedWell(const char* program, int status) {
  if (status == 0) return std::nullopt;
  return std::string(program) + " exited with status " + std::to_string(status);
}

// In the child: the host's whole path, download and verification, with a listener that only checks the
// messages' order, as a page that shows no progress would. "receive ms" is the time to Finished.
std::optional<std::string> hostDownload(const Setup& s, Figures& figures) {
  auto start = std::chrono::steady_clock::now();
  UpdaterSettings settings;
  settings.pubkey = testing::base64Of(testing::readFile(s.publicKey));
  FoundUpdate update;
  update.download = {s.fileUrl, testing::base64Of(testing::readFile(s.signature))};
  HttpClientSettings client;
  client.userAgent = "palumeno-updater/bench";
  client.extraCaFile = s.caFile;
  std::uint64_t announced = 0;
  std::string order;
  auto installer = downloadUpdate(update, settings, {}, client, [&](const nlohmann::json& message) {
    const auto& event = message["event"].get_ref<const std::string&>();
    if (event == "Progress") {
      announced += message["data"]["chunkLength"].get<std::uint64_t>();
      if (order.empty() || order.back() != 'P') order += 'P';
      return;
    }
    if (event == "Finished") figures["receive ms"] = msSince(start);
    order += event.front();
  });
  if (!installer) return installer.error();
  if (installer->size() != fileBytes(s) || announced != fileBytes(s)) return "a body of the wrong size";
  if (order != "SPF") return "messages out of order: " + order;
  return std::nullopt;
}

// The peer's two steps, timed apart as the host's receiving and verifying are.
std::optional<std::string> peerDownload(const Setup& s, const std::string& file, Figures& figures) {
  auto start = std::chrono::steady_clock::now();
  if (auto failed =
          exitedWell("curl", testing::runProgram("curl", {"-sS", "--cacert", s.caFile, "-o", file, s.fileUrl})))
    return failed;
  figures["receive ms"] = msSince(start);
  auto failed = exitedWell("minisign -V", testing::runProgram("minisign", {"-V", "-p", s.publicKey.string(), "-m", file,
                                                                           "-x", s.signature.string()}));
  figures["ms"] = msSince(start);
  return failed;
}

// Round -1 is the uncounted one.
void downloadRound(Tally& tally, const Setup& s, int round, long& largestGrowthKb) {
  auto count = [&](const char* kind, const std::optional<std::string>& failure, Figures figures) {
    if (round < 0) return;
    if (failure) {
      std::fprintf(stderr, "%s failed: %s\n", kind, failure->c_str());
      return tally.failed(kind);
    }
    figures["verify ms"] = figures["ms"] - figures["receive ms"];
    tally.counted(kind, std::move(figures));
  };
  auto host = [&] {
    auto run = runInChild([&](Figures& figures) { return hostDownload(s, figures); });
    if (!run.failure)
      largestGrowthKb = std::max(largestGrowthKb, static_cast<long>(run.figures["memory peak growth"] * 1024));
    count(kHostDownload, run.failure, run.figures);
  };
  auto peer = [&] {
    const std::string file = (s.folder / "peer-download.bin").string();
    Figures figures;
    auto failure = peerDownload(s, file, figures);
    fs::remove(file);
    count(kPeerDownload, failure, figures);
  };
  if (round % 2 == 0) {
    host();
    peer();
  } else {
    peer();
    host();
  }
}

std::optional<std::string> hostCheck(const Setup& s) {
  UpdaterSettings settings;
  settings.endpoints.push_back(*parseUrl(s.manifestUrl));
  settings.pubkey = "k";
  BuildValues build{"linux", "x86_64", "1.0.0", "unknown", std::nullopt, "/usr/bin"};
  HttpClientSettings client;
  client.userAgent = "palumeno-updater/bench";
  client.extraCaFile = s.caFile;
  auto found = checkForUpdate(settings, build, {}, client);
  if (!found) return found.error();
  if (!*found) return "no update offered";
  return std::nullopt;
}

std::optional<std::string> curlBatch(const Setup& s, bool newConnections) {
  std::vector<std::string> arguments = {"-sS", "--cacert", s.caFile};
  if (newConnections) arguments.insert(arguments.end(), {"-H", "Connection: close", "--no-sessionid"});
  for (int i = 0; i < s.batchRequests; ++i) arguments.insert(arguments.end(), {"-o", "/dev/null", s.manifestUrl});
  return exitedWell("curl", testing::runProgram("curl", arguments));
}

std::string median(const Tally& tally, const char* kind, const char* figure, const char* format) {
  auto value = tally.median(kind, figure);
  if (!value) return "none counted";
  char text[64];
  std::snprintf(text, sizeof text, format, *value);
  return text;
}

void printRatio(const Tally& tally, const char* name, const char* kind, const char* against, const char* note) {
  auto a = tally.median(kind, "ms");
  auto b = tally.median(against, "ms");
  if (!a || !b) return (void)std::printf("ratio %s: none (a side has no counted run)\n", name);
  std::printf("ratio %s: %.2f (%.2f ms against %.2f ms)%s\n", name, *a / *b, *a, *b, note);
}

void printSummary(const Tally& tally, const Setup& s, long largestGrowthKb) {
  auto runs = [&](const char* kind) {
    std::string text = std::to_string(tally.countedRuns(kind)) + " counted";
    if (int failed = tally.failedRuns(kind)) text += ", " + std::to_string(failed) + " failed";
    return text;
  };
  std::printf("download of %ld MiB of random bytes, signed prehashed:\n", s.megabytes);
  std::printf(
      "  host, downloadUpdate (%s): median %s (receiving %s, verifying %s), peak RSS growth median %s, "
      "largest %.1f MiB\n",
      runs(kHostDownload).c_str(), median(tally, kHostDownload, "ms", "%.1f ms").c_str(),
      median(tally, kHostDownload, "receive ms", "%.1f ms").c_str(),
      median(tally, kHostDownload, "verify ms", "%.1f ms").c_str(),
      median(tally, kHostDownload, "memory peak growth", "%.1f MiB").c_str(), largestGrowthKb / 1024.0);
  std::printf("  peer, curl -o file then minisign -V (%s): median %s (curl %s, minisign %s)\n",
              runs(kPeerDownload).c_str(), median(tally, kPeerDownload, "ms", "%.1f ms").c_str(),
              median(tally, kPeerDownload, "receive ms", "%.1f ms").c_str(),
              median(tally, kPeerDownload, "verify ms", "%.1f ms").c_str());
  std::printf("update check of the manifest route:\n");
  std::printf("  host, checkForUpdate with a fresh client (%s): median %s\n", runs(kHostCheck).c_str(),
              median(tally, kHostCheck, "ms", "%.2f ms").c_str());
  std::printf("  curl, one process per request, its start-up included (%s): median %s\n", runs(kCurlCheck).c_str(),
              median(tally, kCurlCheck, "ms", "%.2f ms").c_str());
  std::printf("  curl, one process fetching %d times, kept-alive connection (%s): median %s per request\n",
              s.batchRequests, runs(kCurlKeptAlive).c_str(), median(tally, kCurlKeptAlive, "ms", "%.2f ms").c_str());
  std::printf("  curl, one process fetching %d times, new connection and handshake each (%s): median %s per request\n",
              s.batchRequests, runs(kCurlNewConnections).c_str(),
              median(tally, kCurlNewConnections, "ms", "%.2f ms").c_str());

  printRatio(tally, "download host/peer", kHostDownload, kPeerDownload, "");
  std::printf("download peak RSS growth beyond the file's size, largest: %.1f MiB (%.1f MiB for %ld MiB)\n",
              largestGrowthKb / 1024.0 - static_cast<double>(s.megabytes), largestGrowthKb / 1024.0, s.megabytes);
  printRatio(tally, "check host/curl per process", kHostCheck, kCurlCheck, ", curl's start-up in every request");
  printRatio(tally, "check host/curl batch with new connections", kHostCheck, kCurlNewConnections,
             ", a new connection and handshake per request, as the host");
  printRatio(tally, "check host/curl batch kept-alive", kHostCheck, kCurlKeptAlive, ", curl skips the handshake");
}

}  // namespace

int main(int argc, char** argv) {
  Setup s;
  if (argc > 1) s.megabytes = std::atol(argv[1]);
  if (argc > 2) s.downloadRounds = std::atoi(argv[2]);
  if (argc > 3) s.checkRounds = std::atoi(argv[3]);
  if (argc > 4) s.batchRequests = std::atoi(argv[4]);
  if (s.megabytes < 1 || s.downloadRounds < 0 || s.checkRounds < 0 || s.batchRequests < 1) {
    std::fprintf(stderr, "usage: update_bench [MiB] [download rounds] [check rounds] [requests in one curl]\n");
    return 2;
  }
  s.folder = freshFolder();
  const fs::path served = s.folder / "served";
  fs::create_directory(served);
  const fs::path installer = served / "installer.bin";
  s.publicKey = s.folder / "bench.pub";
  s.signature = s.folder / "installer.minisig";
  auto secretKey = s.folder / "bench.key";
  if (testing::runProgram(PALUMENO_NOISE_FILE, {installer.string(), std::to_string(fileBytes(s))}) != 0 ||
      testing::runMinisign({"-G", "-W", "-p", s.publicKey.string(), "-s", secretKey.string()}) != 0 ||
      testing::runMinisign({"-S", "-s", secretKey.string(), "-m", installer.string(), "-x", s.signature.string()}) !=
          0) {
    std::fprintf(stderr, "the signed file could not be made\n");
    fs::remove_all(s.folder);
    return 1;
  }

  Tally tally;
  long largestGrowthKb = 0;
  int status = 0;
  {
    testing::UpdateServer server(served.string());
    s.fileUrl = server.url("/files/installer.bin");
    s.manifestUrl = server.url("/manifest/bench?v=9.9.9");
    s.caFile = server.caFile();
    // The child processes are forked while the guard's thread waits on its own lock, which no job needs.
    RoundGuard guard([&] { printSummary(tally, s, largestGrowthKb); });
    std::fprintf(stderr, "%ld MiB download: %d rounds each; check: %d rounds each, %d batches of %d requests\n",
                 s.megabytes, s.downloadRounds, s.checkRounds, kBatches, s.batchRequests);

    for (int round = -1; round < s.downloadRounds; ++round) {
      guard.arm(std::chrono::milliseconds(120s) + std::chrono::milliseconds(s.megabytes * 1000));
      downloadRound(tally, s, round, largestGrowthKb);
      std::fprintf(stderr, "download round %d done\n", round + 1);
    }
    Tally ignored;
    for (int round = -1; round < s.checkRounds; ++round) {
      guard.arm(60s);
      Tally& into = round >= 0 ? tally : ignored;
      auto host = [&] { timed(into, kHostCheck, [&] { return hostCheck(s); }); };
      auto curl = [&] {
        timed(into, kCurlCheck, [&] {
          return exitedWell(
              "curl", testing::runProgram("curl", {"-sS", "--cacert", s.caFile, "-o", "/dev/null", s.manifestUrl}));
        });
      };
      if (round % 2 == 0) {
        host();
        curl();
      } else {
        curl();
        host();
      }
    }
    for (int batch = 0; batch < kBatches; ++batch) {
      guard.arm(std::chrono::milliseconds(60s) + std::chrono::milliseconds(s.batchRequests * 1000));
      for (bool newConnections : {batch % 2 == 0, batch % 2 != 0})
        timed(
            tally, newConnections ? kCurlNewConnections : kCurlKeptAlive, [&] { return curlBatch(s, newConnections); },
            s.batchRequests);
    }
    guard.arm(600s);
    printSummary(tally, s, largestGrowthKb);
    for (const char* kind : {kHostDownload, kPeerDownload, kHostCheck, kCurlCheck, kCurlKeptAlive, kCurlNewConnections})
      if (tally.failedRuns(kind)) status = 1;
  }
  fs::remove_all(s.folder);
  return status;
}
