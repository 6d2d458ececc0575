#include "platform/linux/downloads.hpp"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <sys/stat.h>

#include "platform/engine/download_rules.hpp"
#include "platform/linux/download_folder.hpp"

namespace palumeno::platform::linuxos {
namespace {

// The engine names each staged file by its download's id; only such a name is ever touched on disk.
bool plainGuid(const std::string& guid) {
  return !guid.empty() && guid.size() <= 64 && std::all_of(guid.begin(), guid.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) || c == '-';
  });
}

std::uint64_t bytes(const Json& params, const char* name) {
  const Json& value = params.value(name, Json(0));
  if (!value.is_number()) return 0;
  double n = value.get<double>();
  return n > 0 ? (n >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(n)) : 0;
}

bool sameDisk(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first {
  }, second{};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

}  // namespace

Downloads::Downloads(DevToolsChannel& connection, std::filesystem::path staging,
                     std::vector<std::string> allowedOrigins, AskFrame askFrame)
    : connection_(connection),
      staging_(std::move(staging)),
      allowedOrigins_(std::move(allowedOrigins)),
      askFrame_(std::move(askFrame)) {}

Downloads::~Downloads() = default;

void Downloads::start() {
  // Whatever an earlier run left half-written goes.
  std::error_code ec;
  std::filesystem::remove_all(staging_, ec);
  std::filesystem::create_directories(staging_, ec);
  connection_.send("Browser.setDownloadBehavior",
                   {{"behavior", "allowAndName"}, {"downloadPath", staging_.string()}, {"eventsEnabled", true}});
}

void Downloads::onWillBegin(const Json& params) {
  std::string guid = params.value("guid", "");
  if (!plainGuid(guid) || downloads_.contains(guid)) {
    if (!guid.empty()) connection_.send("Browser.cancelDownload", {{"guid", guid}});
    return;
  }
  std::string name = safeFileName(params.value("suggestedFilename", ""));
  if (downloads_.size() >= engine::kDownloadsAtOnce) {
    // Not kept at all: the engine removes what it wrote of a cancelled download.
    std::cerr << "a download (" << name << ") was refused: too many downloads at once" << std::endl;
    connection_.send("Browser.cancelDownload", {{"guid", guid}});
    return;
  }
  downloads_[guid].name = std::move(name);
  // The engine writes while the frame is asked; nothing leaves the staging folder before the answer.
  askFrame_(params.value("frameId", ""), engine::kDownloadFrameQuestion, whileAlive_([this, guid](const Json* answer) {
              auto refusal = engine::frameRefusal(answer, allowedOrigins_);
              decided(guid, !refusal, refusal.value_or(""));
            }));
}

void Downloads::decided(const std::string& guid, bool allowed, const std::string& why) {
  auto it = downloads_.find(guid);
  if (it == downloads_.end() || it->second.decision != Decision::Pending) return;
  if (!allowed) return refuse(guid, why);
  it->second.decision = Decision::Allowed;
  if (it->second.completed) save(guid);
}

void Downloads::onProgress(const Json& params) {
  std::string guid = params.value("guid", "");
  auto it = downloads_.find(guid);
  if (it == downloads_.end()) return;
  std::string state = params.value("state", "");
  bool refused = it->second.decision == Decision::Refused;
  // A refused one may still finish before the engine hears of its cancel: its file goes as well.
  if (state == "canceled" || (refused && state == "completed")) {
    std::error_code ec;
    std::filesystem::remove(stagedFile(guid), ec);
    downloads_.erase(it);
    return;
  }
  if (refused) return;
  std::uint64_t total = bytes(params, "totalBytes"), received = bytes(params, "receivedBytes");
  if (auto refusal = engine::sizeRefusal(total, received, freeSpace(staging_))) return refuse(guid, *refusal);
  if (state != "completed") return;
  it->second.completed = true;
  if (it->second.decision == Decision::Allowed) save(guid);
}

void Downloads::refuse(const std::string& guid, const std::string& why) {
  auto it = downloads_.find(guid);
  if (it == downloads_.end()) return;
  std::cerr << "a download (" << it->second.name << ") was refused: " << why << std::endl;
  connection_.send("Browser.cancelDownload", {{"guid", guid}});
  std::error_code ec;
  std::filesystem::remove(stagedFile(guid), ec);
  // A finished one has no cancel to come; one under way is forgotten when the engine says it stopped.
  if (it->second.completed)
    downloads_.erase(it);
  else
    it->second.decision = Decision::Refused;
}

void Downloads::save(const std::string& guid) {
  auto it = downloads_.find(guid);
  if (it == downloads_.end()) return;
  std::string name = it->second.name;
  downloads_.erase(it);
  std::filesystem::path folder = userDownloadFolder();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  auto size = std::filesystem::file_size(stagedFile(guid), ec);
  if (ec || sameDisk(staging_, folder)) size = 0;
  auto free = freeSpace(folder);
  std::string why;
  // Moved on the same disk it takes no more room; another disk takes a whole copy.
  if (free && *free < engine::kDownloadKeepFree + size)
    why = "less than 1 GiB of disk would be left";
  else if (placeWithoutReplacing(stagedFile(guid), folder, name, why))
    return;
  std::filesystem::remove(stagedFile(guid), ec);
  std::cerr << "a download (" << name << ") was refused: " << why << std::endl;
}

}  // namespace palumeno::platform::linuxos
